/*
 * Judges table, memo and index files by their bytes alone and reports the first problem of each as
 * a line of text. memo_problem, table_problem and index_problem each return "" or one message;
 * problems_of picks the check by extension, skips the user's inputs and reads each file through a
 * Reader, so the public functions run the same checks on a real folder and on a
 * platform::FileSystem. A table is checked together with its memo file, looked for under the same
 * name with a lowercase .dbt extension.
 */
#include "tests/support/file_checks.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>

#include "tests/support/bytes.h"
#include "tests/support/temp_dir.h"

namespace patmap::testing {

namespace fs = std::filesystem;

namespace {

// Lowers ASCII letters only, so ".DBF" and ".dbf" pick the same check.
std::string lower_extension(const fs::path& p) {
  std::string e = p.extension().string();
  for (char& c : e) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return e;
}

// A file's bytes by name; nullopt when there is no such file.
using Reader = std::function<std::optional<std::string>(const std::string& name)>;

std::string memo_problem(const std::string& f) {
  if (f.size() < 4) return "memo file shorter than its header";
  // The first 4 bytes name the next free block of 512 bytes, with 0 read as 1. A 1536-byte file
  // may name block 3 or later; block 2 would start at byte 1024, inside the file.
  std::uint64_t next = le32_at(f, 0);
  if (next == 0) next = 1;
  if (next * 512 < f.size()) return "memo header names block " + std::to_string(next) + ", which is not free";
  return "";
}

// `dbt`: the table's memo file.
std::string table_problem(const std::string& f, const std::optional<std::string>& dbt) {
  if (f.size() < 32) return "shorter than a table header";
  // Little-endian: the record count at byte 4, the header length at 8 and the record length at 10.
  const std::uint64_t count = le32_at(f, 4), header = le16_at(f, 8), record = le16_at(f, 10);
  if (header < 33 || header > f.size()) return "header length " + std::to_string(header) + " does not fit the file";
  std::size_t pos = 32;
  std::uint64_t widths = 0;
  std::vector<std::pair<std::size_t, std::size_t>> memo_fields;  // offset, width
  // Field descriptors are 32 bytes each from byte 32 until the byte 0x0D; the type is at +11 and
  // the width at +16, with +17 as its high byte for type C, so bytes 16 and 1 give 272.
  while (pos < header && f[pos] != '\x0D') {
    if (pos + 32 > header) return "field descriptors run past the header";
    const char type = f[pos + 11];
    std::uint64_t width = byte_at(f, pos + 16);
    if (type == 'C') width += 256 * byte_at(f, pos + 17);
    if (width == 0) return "a field of width 0";
    // A field's offset in the record counts one byte for the deletion flag that opens each record,
    // so widths of 10 and 8 need a record length of 19.
    if (type == 'M') memo_fields.emplace_back(1 + widths, width);
    widths += width;
    pos += 32;
  }
  if (pos >= header) return "no 0x0D after the field descriptors";
  if (pos == 32) return "no fields";
  if (1 + widths != record) return "record length does not match the field widths";
  if (header + count * record > f.size())
    return "header counts " + std::to_string(count) + " records, the file holds " +
           std::to_string((f.size() - header) / record);
  for (std::uint64_t r = 0; r < count; ++r) {
    const char flag = f[header + r * record];
    if (flag != ' ' && flag != '*') return "record " + std::to_string(r + 1) + " has no deletion flag (a hole)";
  }
  if (!memo_fields.empty()) {
    if (!dbt) return "its memo file is missing";
    const std::string& m = *dbt;
    if (m.size() < 4) return "its memo file is shorter than its header";
    std::uint64_t next = le32_at(m, 0);
    if (next == 0) next = 1;
    for (std::uint64_t r = 0; r < count; ++r) {
      for (auto [offset, width] : memo_fields) {
        std::string cell = f.substr(header + r * record + offset, width);
        cell.erase(0, cell.find_first_not_of(' '));
        // Memo cells are read with leading spaces stripped; blank cells name no block, and a cell
        // that is not a number makes std::stoull throw.
        if (cell.empty() || cell.find_first_not_of(' ') == std::string::npos) continue;
        std::uint64_t block = std::stoull(cell);
        if (block >= next)
          return "record " + std::to_string(r + 1) + " names memo block " + std::to_string(block) +
                 " past the memo file's next free block";
      }
    }
  }
  return "";
}

std::string index_problem(const std::string& f) {
  if (f.size() < 1024 || f.size() % 512 != 0) return "size " + std::to_string(f.size()) + " is not a whole index";
  // The header block gives the root offset at byte 0, the file size at 8 and the key length at 12;
  // nodes follow in blocks of 512.
  if (le32_at(f, 8) != f.size()) return "end-of-file pointer does not match the size";
  const std::size_t k = le16_at(f, 12);
  if (k < 1 || k > 246) return "key length " + std::to_string(k);
  // Entries of key plus a 4-byte number fill what follows a node's 12-byte head: a key of 10 bytes
  // allows 500 / 14 = 35 entries.
  const std::size_t cap = 500 / (k + 4);
  auto node_ok = [&](std::uint64_t off) { return off >= 512 && off % 512 == 0 && off + 512 <= f.size(); };
  std::vector<std::uint64_t> level{le32_at(f, 0)};
  if (!node_ok(level[0])) return "root pointer outside the file";
  if ((le16_at(f, level[0]) & 1) == 0) return "the root has no root bit";
  std::set<std::uint64_t> seen{level[0]};
  std::vector<std::pair<std::string, std::uint32_t>> leaves;
  std::vector<std::uint64_t> leaf_nodes;
  // Walks the tree a level at a time from the root; attribute bit 2 marks a leaf, and every node
  // of a level must agree on it.
  while (true) {
    std::vector<std::uint64_t> below;
    bool leaf = false;
    for (std::size_t i = 0; i < level.size(); ++i) {
      const std::uint64_t off = level[i];
      const std::uint32_t attr = le16_at(f, off), count = le16_at(f, off + 2);
      const bool is_leaf = (attr & 2) != 0;
      if (i > 0 && is_leaf != leaf) return "leaves at different depths";
      leaf = is_leaf;
      if (count > cap) return "a node holds more entries than fit";
      if (!leaf && count == 0) return "an interior node without entries";
      for (std::uint32_t e = 0; e < count; ++e) {
        const std::size_t p = off + 12 + e * (k + 4);
        // The 4-byte number after each key is big-endian; in an interior node it is a child's
        // offset.
        const std::uint32_t number = be32_at(f, p + k);
        if (leaf) {
          leaves.emplace_back(f.substr(p, k), number);
          continue;
        }
        if (!node_ok(number)) return "a node points outside the file";
        if (!seen.insert(number).second) return "a node is reached twice";
        const std::uint32_t child_count = le16_at(f, number + 2);
        // The routing key must equal the child's last key; the child's count is read here, before
        // the child's own level is walked.
        if (child_count == 0 || f.substr(number + 12 + (child_count - 1) * (k + 4), k) != f.substr(p, k))
          return "a routing key is not the highest key below it";
        below.push_back(number);
      }
    }
    if (leaf) {
      leaf_nodes = level;
      break;
    }
    level = std::move(below);
  }
  // Every block but the header must be reached: a 4096-byte file has 8 blocks and must show 7
  // nodes.
  if (seen.size() != f.size() / 512 - 1) return "nodes that the tree does not reach";
  for (std::size_t i = 0; i < leaf_nodes.size(); ++i) {
    // Each leaf's right pointer at +8 names the next leaf of its level, and the last leaf's is
    // 0xFFFFFFFF.
    const std::uint32_t right = le32_at(f, leaf_nodes[i] + 8);
    const std::uint32_t want = i + 1 < leaf_nodes.size() ? static_cast<std::uint32_t>(leaf_nodes[i + 1]) : 0xFFFFFFFFu;
    if (right != want) return "the leaf chain is broken";
  }
  for (std::size_t i = 1; i < leaves.size(); ++i) {
    // Entries are compared by key bytes and then by number, so equal keys pass.
    if (leaves[i] < leaves[i - 1]) return "leaf entries out of order";
  }
  return "";
}

std::string memo_name(const std::string& dbf) { return fs::path(dbf).replace_extension(".dbt").string(); }

// The problems of the files `names`, read through `read`.
std::vector<std::string> problems_of(const std::vector<std::string>& names, const std::vector<std::string>& inputs,
                                     const Reader& read) {
  std::vector<std::string> problems;
  for (const std::string& name : names) {
    if (std::find(inputs.begin(), inputs.end(), name) != inputs.end()) continue;
    // A file that cannot be read is checked as empty; extensions other than the three give no
    // problem.
    const std::string ext = lower_extension(name), bytes = read(name).value_or("");
    std::string problem;
    if (ext == ".dbf")
      problem = table_problem(bytes, read(memo_name(name)));
    else if (ext == ".dbt")
      problem = memo_problem(bytes);
    else if (ext == ".idx")
      problem = index_problem(bytes);
    if (!problem.empty()) problems.push_back(name + ": " + problem);
  }
  // Sorted, so the lines do not depend on the order in which the folder lists its files.
  std::sort(problems.begin(), problems.end());
  return problems;
}

}  // namespace

std::string memo_file_problem(const fs::path& dbt) { return memo_problem(read_file(dbt)); }

std::string table_file_problem(const fs::path& dbf) {
  const fs::path dbt = memo_name(dbf.string());
  // A memo file that does not exist is passed as nullopt, which only a table with memo fields
  // turns into a problem.
  return table_problem(read_file(dbf), fs::exists(dbt) ? std::optional(read_file(dbt)) : std::nullopt);
}

std::string index_file_problem(const fs::path& idx) { return index_problem(read_file(idx)); }

std::vector<std::string> unsound_files(const fs::path& folder, const std::vector<std::string>& inputs) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  return problems_of(names, inputs, [&folder](const std::string& name) -> std::optional<std::string> {
    if (!fs::exists(folder / name)) return std::nullopt;
    return read_file(folder / name);
  });
}

std::vector<std::string> unsound_files(platform::FileSystem& files, const std::vector<std::string>& inputs) {
  std::vector<platform::FolderEntry> entries;
  // A folder that cannot be listed gives one line instead of any file check.
  if (platform::Status s = files.list(&entries); !s.ok()) return {"the folder cannot be listed" + s.in_parentheses()};
  std::vector<std::string> names;
  for (const platform::FolderEntry& entry : entries)
    if (files.kind(entry.name) == platform::EntryKind::kRegular) names.push_back(entry.name);
  return problems_of(names, inputs, [&files](const std::string& name) -> std::optional<std::string> {
    if (!files.exists(name)) return std::nullopt;
    return read_file(files, name);
  });
}

}  // namespace patmap::testing
