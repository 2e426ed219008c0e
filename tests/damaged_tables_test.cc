// The user's class table and similarity matrices, damaged in the ways files
// get damaged, each run through the whole program on a few pages: answered
// with Quit, and again with Ignore. Every run must end in order, its first
// question must name the file and the fault, the user's files must be byte for
// byte as they were, and every table the run left must be sound (but for the
// working class table when Ignore has copied broken records into it), the
// working class table read by an independent reader too. A class table whose
// records are out of the order the diversity pairs them by is told on
// standard error.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "tests/in_process_run.h"
#include "tests/support/file_checks.h"
#include "tests/support/numbered.h"
#include "tests/support/program.h"

namespace {

namespace fs = std::filesystem;
using patmap::platform::bytes::get_le16;
using patmap::platform::bytes::put_le16;
using patmap::platform::bytes::put_le32;
using patmap::testing::CurrentTempDir;
using patmap::testing::TempDir;

std::string sample(const char* name) {
  return patmap::testing::read_file(patmap::testing::source_dir() / "samples" / name);
}

// The bundled files. The class table has the fields IPC, ID, LABEL, X, Y,
// WEIGHT, COUNT and CLUSTER (descriptors at 32, 64, ..., 256, the end mark at
// 288); each matrix row is a deletion flag and one N 8.4 field per class.
struct Samples {
  std::string ipc = sample("ipc.dbf");
  std::string cos3 = sample("cos_ipc3.dbf");
  std::string cos4 = sample("cos_ipc4.dbf");
  std::vector<std::string> pages = {sample("p1.htm"), sample("p2.htm"), sample("p3.htm")};
};

const Samples& samples() {
  static const Samples s;
  return s;
}

constexpr std::size_t kIpcHeader = 289;
constexpr std::size_t kIpcRecord = 103;
constexpr std::size_t kIpcCount = 93;  // the offset of COUNT (N 6) in a record
constexpr std::size_t kIpcClasses = 754;

// `table` cut to its first `records` records, the header counting them.
std::string first_records(const std::string& table, std::uint32_t records) {
  std::string s = table.substr(0, get_le16(table.data() + 8) + records * get_le16(table.data() + 10)) + "\x1A";
  put_le32(s.data() + 4, records);
  return s;
}

// A matrix keeping only its first `fields` fields.
std::string first_fields(const std::string& matrix, unsigned fields) {
  const std::size_t old_header = get_le16(matrix.data() + 8), old_record = get_le16(matrix.data() + 10);
  const std::size_t records = old_record == 0 ? 0 : (matrix.size() - old_header) / old_record;
  std::string s = matrix.substr(0, 32 + 32 * fields) + "\x0D";
  put_le16(s.data() + 8, static_cast<unsigned>(s.size()));
  put_le16(s.data() + 10, 1 + 8 * fields);
  for (std::size_t r = 0; r < records; ++r) s += matrix.substr(old_header + r * old_record, 1 + 8 * fields);
  return s + "\x1A";
}

// The class table with its records in another order: the records numbered
// `order` (from 1), in that order.
std::string reordered(const std::string& ipc, const std::vector<std::size_t>& order) {
  std::string s = ipc.substr(0, kIpcHeader);
  for (std::size_t r : order) s += ipc.substr(kIpcHeader + (r - 1) * kIpcRecord, kIpcRecord);
  put_le32(s.data() + 4, static_cast<std::uint32_t>(order.size()));
  return s + "\x1A";
}

// The class table with the 4-character classes first, then the 3-character ones.
std::string levels_swapped(const std::string& ipc) {
  std::vector<std::size_t> order;
  for (std::size_t r = 125; r <= kIpcClasses; ++r) order.push_back(r);
  for (std::size_t r = 1; r <= 124; ++r) order.push_back(r);
  return reordered(ipc, order);
}

// The class table with a memo field NOTE added after its last field, the
// first `notes` classes holding their label there, one 512-byte block each.
struct MemoTable {
  std::string dbf, dbt;
};
MemoTable with_notes(const std::string& ipc, int notes) {
  const std::size_t records = (ipc.size() - kIpcHeader) / kIpcRecord;
  std::string descriptor(32, '\0');
  descriptor.replace(0, 4, "NOTE");
  descriptor[11] = 'M';
  descriptor[16] = 10;
  MemoTable t;
  t.dbf = ipc.substr(0, kIpcHeader - 1) + descriptor + "\x0D";
  t.dbf[0] = '\x83';
  put_le16(t.dbf.data() + 8, kIpcHeader + 32);
  put_le16(t.dbf.data() + 10, kIpcRecord + 10);
  t.dbt = std::string(512, '\0');
  for (std::size_t r = 0; r < records; ++r) {
    std::string cell(10, ' ');
    if (r < static_cast<std::size_t>(notes)) {
      const std::string block = std::to_string(t.dbt.size() / 512);
      cell.replace(10 - block.size(), block.size(), block);
      std::string text = ipc.substr(kIpcHeader + r * kIpcRecord + 9, 60) + "\x1A\x1A";
      text.resize(512, '\0');
      t.dbt += text;
    }
    t.dbf += ipc.substr(kIpcHeader + r * kIpcRecord, kIpcRecord) + cell;
  }
  t.dbf += "\x1A";
  put_le32(t.dbt.data(), static_cast<std::uint32_t>(t.dbt.size() / 512));
  return t;
}

// The user's files of a case, as they are before the run: name -> bytes, or
// "<folder>" for a folder of that name, or "<absent>" for a file that must
// not be there.
using UserFiles = std::map<std::string, std::string>;
constexpr char kFolder[] = "<folder>";
constexpr char kAbsent[] = "<absent>";

UserFiles good_inputs() {
  const Samples& s = samples();
  UserFiles files{{"ipc.dbf", s.ipc}, {"cos_ipc3.dbf", s.cos3}, {"cos_ipc4.dbf", s.cos4}};
  for (std::size_t i = 0; i < s.pages.size(); ++i)
    files[patmap::testing::numbered("p", static_cast<long long>(i) + 1, ".htm")] = s.pages[i];
  return files;
}

struct Case {
  const char* what;
  UserFiles damaged;  // in place of the good files of these names
  // The first question's message holds both; "" for a run that asks nothing.
  std::string file;
  std::string fault;
  // Part of the line on standard error about the order of the class table's
  // records, told once the class weights have run; "" when none is told.
  std::string order_notice = "";
  // After Ignore the working class table "vos.dbf" holds the class table's
  // broken records as they are, and the file check finds `copy_problems` in
  // it. Otherwise "vos.dbf" is sound and read by an independent reader.
  bool broken_copy = false;
  std::vector<std::string> copy_problems = {};
};

// `bytes` after `edit`.
std::string edited(std::string bytes, const std::function<void(std::string&)>& edit) {
  edit(bytes);
  return bytes;
}

std::vector<Case> cases() {
  const Samples& s = samples();
  const MemoTable notes = with_notes(s.ipc, 10);
  const std::string empty_table = first_records(s.ipc, 0);
  const std::string order = "ipc.dbf does not hold 124 three-character classes followed by 630 four-character ones: ";
  return {
      // Records of the right size whose bytes are not a table's records.
      {"class table of NUL records",
       {{"ipc.dbf", edited(s.ipc,
                           [](std::string& b) {
                             std::fill(b.begin() + kIpcHeader, b.begin() + kIpcHeader + kIpcClasses * kIpcRecord, '\0');
                           })}},
       "ipc.dbf, record 1",
       "malformed table file: the deletion flag is \"\\x00\", not a blank or \"*\"",
       order + "record 1 has the 4-character code \"\\x00\\x00\\x00\\x00\"",
       true,
       {"vos.dbf: record 1 has no deletion flag (a hole)"}},
      {"letter in a count of the class table",
       {{"ipc.dbf",
         edited(s.ipc, [](std::string& b) { b.replace(kIpcHeader + 2 * kIpcRecord + kIpcCount, 6, "   12a"); })}},
       "ipc.dbf, record 3, field COUNT",
       "malformed table file: \"12a\" in a numeric field is not a number",
       "",
       true},
      // Well-formed records in an order the diversity cannot pair with its matrices.
      {"class table of 500 records",
       {{"ipc.dbf", first_records(s.ipc, 500)}},
       "",
       "",
       order + "record 501 is missing: the table ends after record 500"},
      // The 3-character classes, now records 631 to 754, look for fields the matrix lacks.
      {"class table with the levels swapped",
       {{"ipc.dbf", levels_swapped(s.ipc)}},
       "cos_ipc3.dbf, no field number",
       "only dates or numerics can be added to numerics",
       order + "record 1 has the 4-character code \"A01B\""},
      {"class table without records", {{"ipc.dbf", empty_table}}, "", "", order + "the table has no records"},
      {"class table one record too long",
       {{"ipc.dbf", reordered(s.ipc,
                              [] {
                                std::vector<std::size_t> records;
                                for (std::size_t r = 1; r <= kIpcClasses; ++r) records.push_back(r);
                                records.push_back(kIpcClasses);
                                return records;
                              }())}},
       "",
       "",
       order + "record 755 is one too many: the table has 755 records"},
      {"header cut short", {{"ipc.dbf", s.ipc.substr(0, 100)}}, "ipc.dbf", "header is incomplete"},
      {"header length past the end",
       {{"ipc.dbf", edited(empty_table, [](std::string& b) { put_le16(b.data() + 8, 1024); })}},
       "ipc.dbf",
       "header is incomplete"},
      {"record count beyond the file",
       {{"ipc.dbf", edited(s.ipc, [](std::string& b) { put_le32(b.data() + 4, 1000); })}},
       "ipc.dbf",
       "record count goes beyond the end of the file"},
      {"records cut short",
       {{"ipc.dbf", s.ipc.substr(0, kIpcHeader + 400 * kIpcRecord + 50)}},
       "ipc.dbf",
       "record count goes beyond the end of the file"},
      {"field of width 0",
       {{"ipc.dbf", edited(s.ipc, [](std::string& b) { b[96 + 16] = b[96 + 17] = '\0'; })}},
       "ipc.dbf, field LABEL",
       "width 0"},
      {"unknown field type",
       {{"ipc.dbf", edited(s.ipc, [](std::string& b) { b[128 + 11] = 'Q'; })}},
       "ipc.dbf, field X",
       "unknown field type Q"},
      {"no end mark after the descriptors",
       {{"ipc.dbf", edited(s.ipc, [](std::string& b) { b[288] = ' '; })}},
       "ipc.dbf",
       "end mark"},
      {"memo file missing",
       {{"ipc.dbf", notes.dbf}, {"ipc.dbt", kAbsent}},
       "ipc.dbt",
       "the memo file cannot be opened"},
      {"memo file cut short",
       {{"ipc.dbf", notes.dbf}, {"ipc.dbt", notes.dbt.substr(0, 4 * 512)}},
       "ipc.dbt, field NOTE",
       "lies past the end of the memo file"},
      {"folder in place of the class table", {{"ipc.dbf", kFolder}}, "ipc.dbf", "is a folder"},
      // The pass works on its copy of the class table, where the field is missed.
      {"class table without weight",
       {{"ipc.dbf", edited(s.ipc, [](std::string& b) { b.replace(192, 6, "HEFT\0\0", 6); })}},
       "vos.dbf, field WEIGHT",
       "unknown field"},
      {"class table without ipc",
       {{"ipc.dbf", edited(s.ipc, [](std::string& b) { b.replace(32, 4, "CODE", 4); })}},
       "field IPC",
       "unknown field"},
      {"matrix with fewer fields than classes",
       {{"cos_ipc3.dbf", first_fields(s.cos3, 10)}},
       "cos_ipc3.dbf, no field number",
       "only dates or numerics can be added to numerics"},
      // Rows past the last record read as similarity 0, without a message.
      {"matrix with fewer records than classes", {{"cos_ipc3.dbf", first_records(s.cos3, 10)}}, "", ""},
      {"matrix cut short",
       {{"cos_ipc4.dbf", s.cos4.substr(0, s.cos4.size() / 2)}},
       "cos_ipc4.dbf",
       "record count goes beyond the end of the file"},
      {"folder in place of a matrix", {{"cos_ipc4.dbf", kFolder}}, "cos_ipc4.dbf", "is a folder"},
      {"letters in a matrix's numeric field",
       {{"cos_ipc3.dbf", edited(s.cos3,
                                [](std::string& b) {
                                  const std::size_t header = get_le16(b.data() + 8), record = get_le16(b.data() + 10);
                                  for (std::size_t r = 0; r < 124; ++r)
                                    b.replace(header + r * record + 1, 8, "  0.5x00");
                                })}},
       "cos_ipc3.dbf, record ",
       "malformed table file: \"0.5x00\" in a numeric field is not a number"},
  };
}

void lay_out(const fs::path& folder, const UserFiles& files) {
  for (const auto& [name, bytes] : files) {
    if (bytes == kAbsent) continue;
    if (bytes == kFolder) {
      fs::create_directory(folder / name);
      continue;
    }
    patmap::testing::write_file(folder / name, bytes);
  }
}

// The user's files that are no longer as they were.
std::vector<std::string> changed(const TempDir& dir, const UserFiles& files) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : files) {
    const fs::path path = dir.path() / name;
    const bool same = bytes == kAbsent   ? !fs::exists(fs::symlink_status(path))
                      : bytes == kFolder ? fs::is_directory(path) && fs::is_empty(path)
                                         : fs::is_regular_file(path) && dir.read(name) == bytes;
    if (!same) out.push_back(name);
  }
  return out;
}

struct Outcome {
  int status = -1;
  std::vector<std::string> questions;  // the message of each question, in order
  std::vector<std::string> unsound;    // tables the run left that are not sound
  std::vector<std::string> notices;    // what went to standard error
};

// The whole program in `dir`, the current folder, with `keys` on its input,
// as main runs it.
Outcome run(const CurrentTempDir& dir, const UserFiles& inputs, const std::string& keys) {
  const patmap::testing::InProcessRun run =
      patmap::testing::run_in_process(patmap::platform::FileSystem::posix(), keys);
  Outcome outcome;
  outcome.status = run.status;
  outcome.notices = run.notices;
  std::istringstream lines(run.transcript);
  std::string previous_line, line;
  while (std::getline(lines, line)) {
    if (line == "Quit or Ignore? (q/i) ") outcome.questions.push_back(previous_line);
    previous_line = line;
  }
  // The user's own files are damaged on purpose; everything else must be sound.
  std::vector<std::string> names;
  for (const auto& [name, bytes] : inputs) names.push_back(name);
  outcome.unsound = patmap::testing::unsound_files(dir.path(), names);
  return outcome;
}

// "" when Debian's python3-dbfread, a reader nobody here wrote, reads every
// record of the table `name` in `dir`; what it says otherwise.
std::string independent_read_problem(const TempDir& dir, const std::string& name) {
  const char* script = R"PY(
import sys, dbfread
for record in dbfread.DBF(sys.argv[1], encoding='latin-1', char_decode_errors='strict'):
    pass
)PY";
  const patmap::testing::RunResult r =
      patmap::testing::run_program(dir, "", {"/usr/bin/python3", {"-c", script, name}});
  return r.status == 0 ? "" : r.output;
}

bool independent_reader_installed() {
  static const bool installed =
      patmap::testing::run_program(fs::temp_directory_path(), "", {"/usr/bin/python3", {"-c", "import dbfread"}})
          .status == 0;
  return installed;
}

TEST(DamagedTables, EachIsReportedNamingTheFileAndLeavesTheUsersFilesAlone) {
  const std::string quit = "n\rq";
  const std::string ignore = "n\r" + std::string(20000, 'i');
  for (const Case& c : cases()) {
    for (const std::string* keys : {&quit, &ignore}) {
      const bool quits = keys == &quit;
      const std::string label = std::string(c.what) + (quits ? ", Quit" : ", Ignore");
      CurrentTempDir dir;
      UserFiles inputs = good_inputs();
      for (const auto& [name, bytes] : c.damaged) inputs[name] = bytes;
      lay_out(dir.path(), inputs);

      const Outcome o = run(dir, inputs, *keys);
      if (c.file.empty()) {
        EXPECT_EQ(o.status, 0) << label;
        EXPECT_TRUE(o.questions.empty()) << label << ": " << o.questions.front();
        EXPECT_NE(dir.read("ipc_rao.txt"), "") << label;
      } else {
        // Quit ends the run at the first question; Ignore goes on to the end.
        EXPECT_EQ(o.status, quits ? 1 : 0) << label;
        ASSERT_FALSE(o.questions.empty()) << label;
        if (quits) {
          EXPECT_EQ(o.questions.size(), 1u) << label;
        }
        const std::string& first = o.questions.front();
        EXPECT_NE(first.find(c.file), std::string::npos) << label << ": " << first;
        EXPECT_NE(first.find(c.fault), std::string::npos) << label << ": " << first;
        // What follows from going on past a damaged file names its file too
        // (or the index made from it).
        for (const std::string& question : o.questions)
          EXPECT_TRUE(question.find(".db") != std::string::npos || question.find(".idx") != std::string::npos)
              << label << ": " << question;
        // One Ignore stands for the rest of that file's failures in a phase:
        // a class table without a field is not asked about once per record.
        EXPECT_LE(o.questions.size(), 8u) << label;
      }
      EXPECT_EQ(changed(dir, inputs), std::vector<std::string>{}) << label;
      // The order is told once the class weights have gone through the table.
      std::vector<std::string> order_notices;
      for (const std::string& line : o.notices)
        if (line.find("does not hold") != std::string::npos) order_notices.push_back(line);
      if (o.status == 0) {
        EXPECT_EQ(order_notices, c.order_notice.empty() ? std::vector<std::string>{}
                                                        : std::vector<std::string>{"patmap: " + c.order_notice})
            << label;
      }
      // Quit stops the copy before the broken records reach it; Ignore copies them as they are.
      const bool broken_copy = !quits && c.broken_copy;
      EXPECT_EQ(o.unsound, broken_copy ? c.copy_problems : std::vector<std::string>{}) << label;
      if (!broken_copy && fs::exists(dir.path() / "vos.dbf") && independent_reader_installed()) {
        EXPECT_EQ(independent_read_problem(dir, "vos.dbf"), "") << label;
      }
      if (!quits) {
        std::printf("%s: %zu questions, status %d%s%s\n", c.what, o.questions.size(), o.status,
                    o.questions.empty() ? "" : "; first: ", o.questions.empty() ? "" : o.questions.front().c_str());
      }
    }
  }
}

}  // namespace
