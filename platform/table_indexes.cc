#include "platform/table.h"

#include <algorithm>

#include "platform/idx_file.h"
#include "platform/table_impl.h"
#include "platform/text.h"

namespace patmap::platform {

namespace {

// Whether the leaf entries of an index file hold each of the table's
// `records` exactly once, in key order.
bool agrees_in_shape(const IdxContents& contents, std::int64_t records) {
  if (static_cast<std::int64_t>(contents.entries.size()) != records) return false;
  std::vector<bool> seen(static_cast<std::size_t>(records) + 1, false);
  for (std::size_t i = 0; i < contents.entries.size(); ++i) {
    const auto& [key, recno] = contents.entries[i];
    if (recno < 1 || recno > records || seen[recno]) return false;
    seen[recno] = true;
    if (i > 0) {
      const auto& [before_key, before_recno] = contents.entries[i - 1];
      if (key < before_key || (key == before_key && recno < before_recno)) return false;
    }
  }
  return true;
}

}  // namespace

// --- Impl: indexes -----------------------------------------------------------------

Problem Table::Impl::parse_expression(std::string_view expression, Index& idx) {
  idx.fields.clear();
  idx.key_length = 0;
  std::string normal;
  std::size_t start = 0;
  while (true) {
    std::size_t plus = expression.find('+', start);
    std::string part =
        upper(trim(expression.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start)));
    int f = find_field(part);
    if (part.empty()) return Problem("invalid key expression \"" + std::string(expression) + "\"");
    if (f < 0) return Problem("unknown field " + part + " in key expression");
    if (fields()[static_cast<std::size_t>(f)].type != 'C')
      return Problem("only character fields can form a key (" + part + ")");
    idx.fields.push_back(f);
    idx.key_length += fields()[static_cast<std::size_t>(f)].width;
    if (!normal.empty()) normal += '+';
    normal += part;
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (idx.key_length > kIdxMaxKey) return Problem("key longer than " + std::to_string(kIdxMaxKey) + " bytes");
  idx.expression = normal;
  return {};
}

void Table::Impl::fill(Index& idx) {
  // The keys one after the other in one block of text, then sorted at once.
  const std::size_t k = static_cast<std::size_t>(idx.key_length);
  std::string keys;
  keys.reserve(static_cast<std::size_t>(dbf.count()) * k);
  for (std::int64_t r = 1; r <= dbf.count(); ++r) append_key(keys, idx, r);
  std::vector<Index::Entry> entries;
  entries.reserve(static_cast<std::size_t>(dbf.count()));
  for (std::int64_t r = 1; r <= dbf.count(); ++r)
    entries.push_back(
        {std::string_view(keys).substr(static_cast<std::size_t>(r - 1) * k, k), static_cast<std::uint32_t>(r)});
  idx.build(entries);
}

void Table::Impl::tell(Error e, std::vector<Error>* later) {
  if (later)
    later->push_back(std::move(e));
  else
    errors.report(e);
}

void Table::Impl::remove_index_file(const Index& idx, std::vector<Error>* later) {
  if (Status s = fs.erase(idx.path); !s.ok())
    tell({"the index file cannot be removed", idx.path + s.in_parentheses(), idx.path}, later);
}

void Table::Impl::write_index(Index& idx, std::vector<Error>* later) {
  if (!idx.dirty) return;
  idx.dirty = false;
  Status s = replace_file_with(fs, idx.path, [&idx](File& file) {
    IdxWriter writer(file, idx.key_length, idx.unique, idx.expression);
    for (Index::Pos p = idx.first(); p != idx.end(); p = idx.next(p)) writer.add(idx.key(p), idx.recno(p));
    return writer.finish();
  });
  if (!s.ok()) {
    // Erased before the failure is told, which may end the run; a file that
    // stays would disagree with its table, and the user hears of that too.
    const Status erased = fs.erase(idx.path);
    tell({"the index file cannot be written", idx.path + s.in_parentheses(), idx.path}, later);
    if (!erased.ok()) tell({"the index file cannot be removed", idx.path + erased.in_parentheses(), idx.path}, later);
  }
}

void Table::Impl::write_indexes(bool records_on_disk, std::vector<Error>* later) {
  for (auto& idx : indexes) {
    if (records_on_disk) {
      write_index(*idx, later);
    } else if (idx->dirty) {
      // It would name records that the table file does not hold.
      remove_index_file(*idx, later);
    }
  }
}

void Table::Impl::close_indexes(std::vector<Error>* later) {
  const bool changed = std::any_of(indexes.begin(), indexes.end(), [](const auto& idx) { return idx->dirty; });
  write_indexes(!changed || !open || flush_records(later), later);
  indexes.clear();
}

std::unique_ptr<Index> Table::Impl::load_index(std::string_view index_name) {
  auto idx = std::make_unique<Index>();
  idx->path = with_extension(index_name, ".idx");
  std::unique_ptr<File> file;
  if (Status s = fs.open_read(idx->path, &file); !s.ok()) {
    report("the file cannot be opened", idx->path + s.in_parentheses(), idx->path);
    return nullptr;
  }
  IdxContents contents;
  Problem problem = parse_idx_file(*file, contents);
  if (problem.ok()) {
    if (Problem p = parse_expression(contents.expression, *idx); !p.ok())
      problem = Problem("its key expression does not fit the table: " + p.message());
  }
  if (problem.ok() && idx->key_length != contents.key_length)
    problem = Problem("its key length " + std::to_string(contents.key_length) + " does not match the fields of " +
                      idx->expression);
  if (problem.ok()) {
    for (const auto& e : contents.entries)
      if (e.second < 1 || e.second > dbf.count()) {
        problem = Problem("record number " + std::to_string(e.second) + " lies outside the table");
        break;
      }
  }
  if (!problem.ok()) {
    report("malformed index file: " + problem.message(), idx->path, idx->path);
    return nullptr;
  }
  idx->unique = contents.unique;
  // A plain index file holds every record once, in key order: its entries
  // are taken as they stand, without reading the table. Anything else (a
  // unique index shows only some records) is rebuilt from the records, and
  // the file must agree with them.
  if (!idx->unique && agrees_in_shape(contents, dbf.count())) {
    std::vector<Index::Entry> entries;
    entries.reserve(contents.entries.size());
    for (const auto& [key, recno] : contents.entries) entries.push_back({key, recno});
    idx->build(entries);
    return idx;
  }
  fill(*idx);
  bool same = idx->size() >= contents.entries.size();
  std::size_t i = 0;
  for (Index::Pos p = idx->first(); same && p != idx->end(); p = idx->next(p), ++i)
    same = i < contents.entries.size() && idx->recno(p) == contents.entries[i].second &&
           idx->key(p) == contents.entries[i].first;
  if (!same || i != contents.entries.size())
    report("the index does not match its table " + dbf_path, idx->path, idx->path);
  return idx;
}

// --- indexes ------------------------------------------------------------------------

void Table::create_index(std::string_view name, std::string_view key_expression, bool unique) {
  Impl& m = *impl_;
  if (!m.ensure_open()) return;
  auto idx = std::make_unique<Index>();
  idx->path = with_extension(name, ".idx");
  if (Problem problem = m.parse_expression(key_expression, *idx); !problem.ok()) {
    m.report(problem.message(), idx->path, idx->path);
    return;
  }
  idx->unique = unique;
  // An open index always holds every record's current key, so the same index
  // already open is what a rebuild would give: it only becomes the sole open
  // index again. This keeps a rebuild after every appended record cheap.
  bool kept = false;
  for (auto& open_idx : m.indexes) {
    if (open_idx->path == idx->path && open_idx->expression == idx->expression && open_idx->unique == unique) {
      idx = std::move(open_idx);
      kept = true;
      break;
    }
  }
  if (!kept) m.fill(*idx);
  idx->dirty = true;  // the file is replaced when the index closes
  m.indexes.erase(std::remove(m.indexes.begin(), m.indexes.end(), nullptr), m.indexes.end());
  m.close_indexes();
  m.indexes.push_back(std::move(idx));
  m.found = false;
  m.go_top();
}

void Table::open_index(std::string_view name) {
  Impl& m = *impl_;
  if (!m.ensure_open()) return;
  m.close_indexes();
  if (auto idx = m.load_index(name)) m.indexes.push_back(std::move(idx));
  m.go_top();
}

void Table::close_indexes() { impl_->close_indexes(); }

bool Table::seek(std::string_view key) {
  Impl& m = *impl_;
  m.found = false;
  if (!m.ensure_open()) return false;
  Index* idx = m.controlling();
  if (!idx) {
    m.report("no index is open", m.dbf_path, m.file_source());
    m.pos = 0;
    return false;
  }
  Index::Pos it = idx->lower_bound(key);
  while (it != idx->end() && !m.passes(idx->recno(it))) it = idx->next(it);
  if (it != idx->end() && begins_with(idx->key(it), key)) {
    m.pos = idx->recno(it);
    m.found = true;
  } else {
    m.pos = 0;
  }
  return m.found;
}

bool Table::found() const { return impl_->found; }

}  // namespace patmap::platform
