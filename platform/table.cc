#include "platform/table.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "platform/dbf_file.h"
#include "platform/files.h"
#include "platform/idx_file.h"
#include "platform/index.h"
#include "platform/memo_file.h"
#include "platform/text.h"

namespace patmap::platform {

namespace {

bool ends_with_ci(std::string_view text, std::string_view ext) {
  return text.size() >= ext.size() && lower(text.substr(text.size() - ext.size())) == ext;
}

// "ti" -> "ti.dbf"; a name that already has the extension keeps it.
std::string with_extension(std::string_view name, std::string_view ext) {
  if (ends_with_ci(name, ext)) return std::string(name);
  return std::string(name) + std::string(ext);
}

std::string base_name(std::string_view name) {
  if (ends_with_ci(name, ".dbf")) return std::string(name.substr(0, name.size() - 4));
  return std::string(name);
}

std::string memo_path_of(std::string_view name) { return base_name(name) + ".dbt"; }

const FieldSpec kNoField{};

bool numeric_type(char t) { return t == 'N' || t == 'F'; }

// A structure row's number as a whole count; -1 when it is none.
int whole(double v) {
  if (!(v >= 0 && v <= 1e6) || v != static_cast<double>(static_cast<int>(v))) return -1;
  return static_cast<int>(v);
}

}  // namespace

struct Table::Impl {
  Impl(Table& self, ErrorHandler& errors, FileSystem& fs) : self(self), errors(errors), fs(fs) {}

  Table& self;
  ErrorHandler& errors;
  FileSystem& fs;
  std::string name;
  std::string dbf_path;
  std::string dbt_path;
  std::string unopened;  // the file the last open could not open, for later messages
  DbfFile dbf;
  MemoFile memo;
  bool open = false;
  std::int64_t pos = 0;  // 0: past the end
  bool bof = false;
  bool found = false;
  std::vector<std::unique_ptr<Index>> indexes;  // the first is the controlling order
  RecordCondition filter;
  std::string scratch;  // memo text behind text_view

  // --- errors ---------------------------------------------------------------
  void report(std::string message, std::string subject) { errors.report(Error{std::move(message), std::move(subject)}); }
  std::string file_label() const {
    if (!dbf_path.empty()) return dbf_path;
    return unopened.empty() ? std::string("no table open") : unopened + " (not opened)";
  }
  std::string field_subject(int i) const {
    return file_label() + ", field " + (i >= 0 && i < field_count() ? fields()[static_cast<std::size_t>(i)].name : "?");
  }
  std::string field_subject(std::string_view name) const { return file_label() + ", field " + upper(name); }

  // --- structure --------------------------------------------------------------
  const std::vector<FieldSpec>& fields() const { return dbf.layout().fields; }
  int field_count() const { return static_cast<int>(fields().size()); }
  int offset(int i) const { return dbf.layout().offsets[static_cast<std::size_t>(i)]; }
  int find_field(std::string_view field_name) const {
    if (field_name.empty()) return -1;
    std::string wanted = upper(field_name);
    for (int i = 0; i < field_count(); ++i)
      if (fields()[static_cast<std::size_t>(i)].name == wanted) return i;
    return -1;
  }
  // The field's index, or -1 after reporting it unknown.
  int resolve(std::string_view field_name) {
    int i = find_field(field_name);
    if (i < 0) report("unknown field", field_subject(field_name));
    return i;
  }
  bool valid_index(int i) {
    if (i >= 0 && i < field_count()) return true;
    report("no field number " + std::to_string(i + 1), file_label());
    return false;
  }

  // --- records ----------------------------------------------------------------
  bool at_end() const { return pos < 1 || pos > dbf.count(); }
  const std::string& record(std::int64_t recno) {
    Status read;
    const std::string& r = dbf.record(recno, &read);
    if (!read.ok()) report("the table file cannot be read", dbf_path + read.in_parentheses());
    return r;
  }
  // The stored part of the field (without the blanks past the stored bytes).
  std::string_view stored(const std::string& rec, int i) const {
    std::size_t off = static_cast<std::size_t>(offset(i));
    std::size_t w = static_cast<std::size_t>(fields()[static_cast<std::size_t>(i)].width);
    if (off >= rec.size()) return {};
    return std::string_view(rec).substr(off, std::min(w, rec.size() - off));
  }
  std::string padded(std::string_view bytes, int width) const {
    std::string s(bytes);
    s.resize(static_cast<std::size_t>(width), ' ');
    return s;
  }
  std::string key_of(const Index& idx, std::int64_t recno) {
    std::string key;
    key.reserve(static_cast<std::size_t>(idx.key_length));
    const std::string& rec = record(recno);
    for (int f : idx.fields) {
      std::string_view v = stored(rec, f);
      key.append(v);
      key.append(static_cast<std::size_t>(fields()[static_cast<std::size_t>(f)].width) - v.size(), ' ');
    }
    return key;
  }

  bool ensure_open() {
    if (open) return true;
    report("no table is open", unopened.empty() ? std::string("(no table)") : unopened + ", which could not be opened");
    return false;
  }
  bool ensure_writable() {
    if (!ensure_open()) return false;
    Status s = dbf.make_writable();
    if (s.ok()) return true;
    report("the table file cannot be written", dbf_path + s.in_parentheses());
    return false;
  }

  // Stores `value` (at most the field's width) into field i of the current
  // record and brings the open indexes up to date.
  void store(int i, std::string_view value) {
    std::vector<std::pair<Index*, std::string>> touched;
    for (auto& idx : indexes)
      if (std::find(idx->fields.begin(), idx->fields.end(), i) != idx->fields.end())
        touched.emplace_back(idx.get(), key_of(*idx, pos));
    const FieldSpec& f = fields()[static_cast<std::size_t>(i)];
    dbf.set_bytes(pos, offset(i), f.width, value);
    for (auto& [idx, old_key] : touched) {
      std::string new_key = key_of(*idx, pos);
      if (new_key == old_key) continue;
      idx->erase(old_key, static_cast<std::uint32_t>(pos));
      idx->insert(std::move(new_key), static_cast<std::uint32_t>(pos));
      idx->dirty = true;
    }
  }

  std::int64_t append_record() {
    std::int64_t r = dbf.append();
    for (auto& idx : indexes) {
      idx->insert(std::string(static_cast<std::size_t>(idx->key_length), ' '), static_cast<std::uint32_t>(r));
      idx->dirty = true;
    }
    pos = r;
    bof = false;
    return r;
  }

  std::string memo_text(int i) {
    if (at_end()) return {};
    const std::string field = trim(stored(record(pos), i));
    if (field.empty()) return {};
    std::int64_t block = 0;
    for (char c : field) {
      if (c < '0' || c > '9' || block > (std::int64_t{1} << 40)) {
        report("invalid memo block number", field_subject(i));
        return {};
      }
      block = block * 10 + (c - '0');
    }
    if (block == 0 || !memo.is_open()) return {};
    std::string text;
    switch (memo.read(block, text)) {
      case MemoFile::ReadResult::kOk:
        return text;
      case MemoFile::ReadResult::kPastEnd:
        report("memo block " + std::to_string(block) + " lies past the end of the memo file", dbt_path + ", field " + fields()[static_cast<std::size_t>(i)].name);
        return {};
      case MemoFile::ReadResult::kReadError:
        report("the memo file cannot be read", dbt_path);
        return {};
    }
    return {};
  }

  // --- order and filter -------------------------------------------------------
  Index* controlling() const { return indexes.empty() ? nullptr : indexes.front().get(); }
  bool passes(std::int64_t recno) {
    if (!filter) return true;
    pos = recno;
    return filter(self);
  }
  Index::It entry_of(const Index& idx, std::int64_t recno) {
    return idx.find(key_of(idx, recno), static_cast<std::uint32_t>(recno));
  }
  std::int64_t first_candidate() {
    if (Index* idx = controlling()) return idx->first() == idx->end() ? 0 : idx->first()->recno;
    return dbf.count() >= 1 ? 1 : 0;
  }
  std::int64_t last_candidate() {
    if (Index* idx = controlling()) return idx->last() == idx->end() ? 0 : idx->last()->recno;
    return dbf.count();
  }
  std::int64_t next_candidate(std::int64_t recno) {
    if (Index* idx = controlling()) {
      auto it = idx->next(entry_of(*idx, recno));
      return it == idx->end() ? 0 : it->recno;
    }
    return recno < dbf.count() ? recno + 1 : 0;
  }
  std::int64_t prev_candidate(std::int64_t recno) {
    if (Index* idx = controlling()) {
      auto it = entry_of(*idx, recno);
      if (it == idx->end()) return 0;
      it = idx->prev(it);
      return it == idx->end() ? 0 : it->recno;
    }
    return recno > 1 ? recno - 1 : 0;
  }
  // From `r` on (in the order), the first record that passes the filter; 0 for none.
  std::int64_t forward_passing(std::int64_t r) {
    while (r != 0 && !passes(r)) r = next_candidate(r);
    return r;
  }
  std::int64_t backward_passing(std::int64_t r) {
    while (r != 0 && !passes(r)) r = prev_candidate(r);
    return r;
  }

  void go_top() {
    pos = forward_passing(first_candidate());
    bof = pos == 0;
  }
  void go_bottom() {
    pos = backward_passing(last_candidate());
    bof = pos == 0;
  }
  void skip(std::int64_t n) {
    if (!open) return;
    if (n > 0) {
      bof = false;
      for (std::int64_t k = 0; k < n && !at_end(); ++k) pos = forward_passing(next_candidate(pos));
      if (at_end()) pos = 0;
    } else if (n < 0) {
      for (std::int64_t k = 0; k < -n; ++k) {
        std::int64_t from = pos;
        std::int64_t r = at_end() ? backward_passing(last_candidate()) : backward_passing(prev_candidate(pos));
        if (r == 0) {
          pos = from;  // stays where it was (the filter test moved it)
          bof = true;
          return;
        }
        pos = r;
        bof = false;
      }
    }
  }

  // --- indexes ------------------------------------------------------------------
  // Checks a key expression against the fields; fills the index's fields,
  // expression and key length. "" or what is wrong.
  std::string parse_expression(std::string_view expression, Index& idx) {
    idx.fields.clear();
    idx.key_length = 0;
    std::string normal;
    std::size_t start = 0;
    while (true) {
      std::size_t plus = expression.find('+', start);
      std::string part = upper(trim(expression.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start)));
      int f = find_field(part);
      if (part.empty()) return "invalid key expression \"" + std::string(expression) + "\"";
      if (f < 0) return "unknown field " + part + " in key expression";
      if (fields()[static_cast<std::size_t>(f)].type != 'C') return "only character fields can form a key (" + part + ")";
      idx.fields.push_back(f);
      idx.key_length += fields()[static_cast<std::size_t>(f)].width;
      if (!normal.empty()) normal += '+';
      normal += part;
      if (plus == std::string_view::npos) break;
      start = plus + 1;
    }
    if (idx.key_length > kIdxMaxKey) return "key longer than " + std::to_string(kIdxMaxKey) + " bytes";
    idx.expression = normal;
    return "";
  }

  void fill(Index& idx) {
    idx.clear();
    for (std::int64_t r = 1; r <= dbf.count(); ++r) idx.insert(key_of(idx, r), static_cast<std::uint32_t>(r));
  }

  // Writes the index file when it has changed, so that it is whole on disk at
  // every moment; reports a failure. An index file that could not be written
  // is erased rather than left to disagree with its table.
  void write_index(Index& idx, std::vector<Error>* later = nullptr) {
    if (!idx.dirty) return;
    std::vector<IdxEntryRef> refs;
    for (Index::It it : idx.view()) refs.push_back({it->key, it->recno});
    std::string bytes = build_idx_file(refs, idx.key_length, idx.unique, idx.expression);
    idx.dirty = false;
    Status s = replace_file(fs, idx.path, bytes);
    if (!s.ok()) {
      fs.erase(idx.path);
      Error e{"the index file cannot be written", idx.path + s.in_parentheses()};
      if (later) later->push_back(e);
      else errors.report(e);
    }
  }

  void write_indexes(std::vector<Error>* later = nullptr) {
    for (auto& idx : indexes) write_index(*idx, later);
  }

  void close_indexes(std::vector<Error>* later = nullptr) {
    auto closing = std::move(indexes);
    indexes.clear();
    for (auto& idx : closing) write_index(*idx, later);
  }

  std::unique_ptr<Index> load_index(std::string_view index_name) {
    auto idx = std::make_unique<Index>();
    idx->path = with_extension(index_name, ".idx");
    std::unique_ptr<File> file;
    if (Status s = fs.open_read(idx->path, &file); !s.ok()) {
      report("the file cannot be opened", idx->path + s.in_parentheses());
      return nullptr;
    }
    IdxContents contents;
    std::string problem = parse_idx_file(*file, contents);
    if (problem.empty()) {
      problem = parse_expression(contents.expression, *idx);
      if (!problem.empty()) problem = "its key expression does not fit the table: " + problem;
    }
    if (problem.empty() && idx->key_length != contents.key_length)
      problem = "its key length " + std::to_string(contents.key_length) + " does not match the fields of " + idx->expression;
    if (problem.empty()) {
      for (const auto& e : contents.entries)
        if (e.second < 1 || e.second > dbf.count()) {
          problem = "record number " + std::to_string(e.second) + " lies outside the table";
          break;
        }
    }
    if (!problem.empty()) {
      report("malformed index file: " + problem, idx->path);
      return nullptr;
    }
    // The entries in memory always come from the records, so that keeping
    // them up to date stays exact; the file must agree with them.
    idx->unique = contents.unique;
    fill(*idx);
    std::vector<Index::It> view = idx->view();
    bool same = view.size() == contents.entries.size();
    for (std::size_t i = 0; same && i < view.size(); ++i)
      same = view[i]->recno == contents.entries[i].second && view[i]->key == contents.entries[i].first;
    if (!same) report("the index does not match its table " + dbf_path, idx->path);
    return idx;
  }

  // --- closing ------------------------------------------------------------------
  // Writes back the records, the header and the changed index files.
  void flush(std::vector<Error>* later = nullptr) {
    if (!open) return;
    if (Status s = dbf.flush(); !s.ok()) {
      Error e{"the table file cannot be written", dbf_path + s.in_parentheses()};
      if (later) later->push_back(e);
      else errors.report(e);
    }
    write_indexes(later);
  }

  void close() {
    std::vector<Error> problems;
    flush(&problems);
    close_indexes(&problems);
    dbf.close();
    memo.close();
    open = false;
    name.clear();
    dbf_path.clear();
    dbt_path.clear();
    unopened.clear();
    pos = 0;
    bof = false;
    found = false;
    filter = nullptr;
    for (const Error& e : problems) errors.report(e);
  }
};

// --- Table ----------------------------------------------------------------------

Table::Table(ErrorHandler& errors, FileSystem& fs) : impl_(std::make_unique<Impl>(*this, errors, fs)) {}

Table::~Table() {
  try {
    impl_->close();
  } catch (...) {
    // A destructor cannot end the run; the records are written as far as they could be.
  }
}

void Table::open(std::string_view name, const std::vector<std::string>& indexes) {
  Impl& m = *impl_;
  m.close();
  std::string path = with_extension(name, ".dbf");
  std::unique_ptr<File> file;
  if (Status s = m.fs.open_read(path, &file); !s.ok()) {
    m.unopened = path;
    m.report("the file cannot be opened", path + s.in_parentheses());
    return;
  }
  DbfLayout layout;
  DbfProblem problem = parse_dbf_header(*file, layout);
  if (!problem.message.empty()) {
    m.unopened = path;
    m.report("malformed table file: " + problem.message, problem.field.empty() ? path : path + ", field " + problem.field);
    return;
  }
  m.name = std::string(name);
  m.dbf_path = path;
  m.dbt_path = memo_path_of(name);
  m.dbf.attach(m.fs, path, std::move(file), std::move(layout));
  m.open = true;
  if (m.dbf.layout().has_memo()) {
    if (Status s = m.memo.open(m.fs, m.dbt_path); !s.ok())
      m.report("the memo file cannot be opened", m.dbt_path + s.in_parentheses());
  }
  for (const std::string& index_name : indexes)
    if (auto idx = m.load_index(index_name)) m.indexes.push_back(std::move(idx));
  m.go_top();
}

bool Table::is_open() const { return impl_->open; }
const std::string& Table::name() const { return impl_->name; }
void Table::close() { impl_->close(); }

void Table::flush() { impl_->flush(); }

void Table::create_structure(std::string_view name) {
  impl_->close();
  create(impl_->fs, name,
         {{"FIELD_NAME", 'C', 10, 0}, {"FIELD_TYPE", 'C', 1, 0}, {"FIELD_LEN", 'N', 3, 0}, {"FIELD_DEC", 'N', 4, 0}},
         impl_->errors);
  open(name);
}

void Table::create_from_structure(std::string_view new_name) {
  Impl& m = *impl_;
  if (!m.ensure_open()) return;
  const int f_name = m.find_field("FIELD_NAME"), f_type = m.find_field("FIELD_TYPE");
  const int f_len = m.find_field("FIELD_LEN"), f_dec = m.find_field("FIELD_DEC");
  if (f_name < 0 || f_type < 0 || f_len < 0 || f_dec < 0 || !numeric_type(m.fields()[static_cast<std::size_t>(f_len)].type) ||
      !numeric_type(m.fields()[static_cast<std::size_t>(f_dec)].type)) {
    m.report("not a structure table", m.dbf_path);
    return;
  }
  const std::string new_path = with_extension(new_name, ".dbf");
  std::vector<FieldSpec> specs;
  // Every row in record order, deleted or not.
  for (std::int64_t r = 1; r <= m.dbf.count(); ++r) {
    m.pos = r;
    const std::string row = m.dbf_path + ", record " + std::to_string(r);
    FieldSpec f;
    f.name = upper(trim(text(f_name)));
    if (f.name.size() > 10) f.name.resize(10);
    std::string type = upper(trim(text(f_type)));
    double len = number(f_len), dec = number(f_dec);
    f.type = type.empty() ? ' ' : type[0];
    if (f.type == 'C') {
      f.width = whole(len) < 0 || whole(dec) < 0 ? -1 : whole(dec * 256 + len);
    } else if (f.type == 'N') {
      f.width = whole(len);
      f.decimals = whole(dec);
    } else if (f.type == 'M') {
      f.width = 10;  // deliberate: a memo row's width and decimals are not read
    } else {
      m.report("unknown field type \"" + type + "\"", row);
      continue;
    }
    std::vector<FieldSpec> trial = specs;
    trial.push_back(f);
    DbfProblem p = check_new_fields(trial);
    if (!p.message.empty() && p.message != "record longer than 65535 bytes" && p.message != "too many fields") {
      m.report(p.message, row);
      continue;
    }
    specs.push_back(f);
  }
  DbfProblem p = check_new_fields(specs);
  if (!p.message.empty()) {
    m.report(p.message, new_path);
    m.close();
    return;
  }
  m.close();
  create(m.fs, new_name, specs, m.errors);
  open(new_name);
}

void Table::create(FileSystem& fs, std::string_view name, const std::vector<FieldSpec>& fields,
                   ErrorHandler& errors) {
  const std::string path = with_extension(name, ".dbf");
  DbfProblem p = check_new_fields(fields);
  if (!p.message.empty()) {
    errors.report({p.message, p.field.empty() ? path : path + ", field " + p.field});
    return;
  }
  DbfLayout layout;
  layout.fields = fields;
  complete_layout(layout);
  // A new memo file replaces an earlier one even though only the table file
  // was erased. It comes first: a table with memo fields never stands on disk
  // without its memo file.
  if (layout.has_memo()) {
    if (Status s = replace_file(fs, memo_path_of(name), MemoFile::empty_file()); !s.ok()) {
      errors.report({"the file cannot be created", memo_path_of(name) + s.in_parentheses()});
      return;
    }
  }
  // Made whole beside the old file and renamed into place, so that no moment
  // leaves a file of that name that is not a table.
  if (Status s = replace_file(fs, path, dbf_header_bytes(layout) + "\x1A"); !s.ok())
    errors.report({"the file cannot be created", path + s.in_parentheses()});
}

// --- structure --------------------------------------------------------------------

int Table::field_count() const { return impl_->field_count(); }

std::string Table::field_name(int n) const {
  if (n < 1 || n > impl_->field_count()) return "";
  return impl_->fields()[static_cast<std::size_t>(n - 1)].name;
}

int Table::field_index(std::string_view name) const { return impl_->find_field(name); }

const FieldSpec& Table::field(int index) const {
  if (index < 0 || index >= impl_->field_count()) return kNoField;
  return impl_->fields()[static_cast<std::size_t>(index)];
}

// --- position ---------------------------------------------------------------------

void Table::go_top() {
  if (impl_->open) impl_->go_top();
}
void Table::go_bottom() {
  if (impl_->open) impl_->go_bottom();
}
void Table::go_to(std::int64_t recno) {
  Impl& m = *impl_;
  m.bof = false;
  m.pos = (recno >= 1 && recno <= m.dbf.count()) ? recno : 0;
}
void Table::skip(std::int64_t n) {
  check_break();
  impl_->skip(n);
}
bool Table::eof() const { return impl_->at_end(); }
bool Table::bof() const { return impl_->bof; }
std::int64_t Table::recno() const { return impl_->at_end() ? impl_->dbf.count() + 1 : impl_->pos; }
std::int64_t Table::record_count() const { return impl_->dbf.count(); }

bool Table::locate(const RecordCondition& condition) {
  Impl& m = *impl_;
  m.found = false;
  if (!m.open) return false;
  for (m.go_top(); !m.at_end(); m.skip(1))
    if (!condition || condition(*this)) return m.found = true;
  return false;
}

// --- reading ------------------------------------------------------------------------

std::string Table::text(std::string_view field) const {
  int i = impl_->resolve(field);
  return i < 0 ? std::string() : text(i);
}

std::string Table::text(int index) const {
  Impl& m = *impl_;
  if (!m.valid_index(index)) return {};
  const FieldSpec& f = m.fields()[static_cast<std::size_t>(index)];
  if (f.type == 'M') return m.memo_text(index);
  if (m.at_end()) return std::string(static_cast<std::size_t>(f.width), ' ');
  return m.padded(m.stored(m.record(m.pos), index), f.width);
}

std::string_view Table::text_view(std::string_view field) const {
  int i = impl_->resolve(field);
  return i < 0 ? std::string_view() : text_view(i);
}

std::string_view Table::text_view(int index) const {
  Impl& m = *impl_;
  if (!m.valid_index(index)) return {};
  if (m.fields()[static_cast<std::size_t>(index)].type == 'M') {
    m.scratch = m.memo_text(index);
    return rtrim_view(m.scratch);
  }
  if (m.at_end()) return {};
  return rtrim_view(m.stored(m.record(m.pos), index));
}

double Table::number(std::string_view field) const {
  int i = impl_->resolve(field);
  return i < 0 ? 0.0 : number(i);
}

double Table::number(int index) const {
  Impl& m = *impl_;
  if (!m.valid_index(index)) return 0;
  if (!numeric_type(m.fields()[static_cast<std::size_t>(index)].type)) {
    m.report("the field is not numeric", m.field_subject(index));
    return 0;
  }
  if (m.at_end()) return 0;
  return val(m.stored(m.record(m.pos), index));
}

bool Table::deleted() const {
  Impl& m = *impl_;
  if (m.at_end()) return false;
  const std::string& rec = m.record(m.pos);
  return !rec.empty() && rec[0] == '*';
}

// --- writing ------------------------------------------------------------------------

void Table::append_blank() {
  check_break();
  Impl& m = *impl_;
  if (!m.ensure_writable()) return;
  m.append_record();
}

void Table::set_text(std::string_view field, std::string_view value) {
  int i = impl_->resolve(field);
  if (i >= 0) set_text(i, value);
}

void Table::set_text(int index, std::string_view value) {
  Impl& m = *impl_;
  if (!m.valid_index(index)) return;
  const FieldSpec& f = m.fields()[static_cast<std::size_t>(index)];
  if (f.type == 'M') return set_memo(index, value);
  if (numeric_type(f.type)) {
    m.report("a text cannot be stored in a numeric field", m.field_subject(index));
    return;
  }
  if (m.at_end()) return;  // past the last record there is no record to change
  const std::size_t width = static_cast<std::size_t>(f.width);
  if (rtrim_view(value).size() > width) m.report("value too wide for its field", m.field_subject(index));
  if (value.size() > width) value = value.substr(0, width);  // stored cut; trailing blanks beyond the width drop
  if (!m.ensure_writable()) return;
  m.store(index, value);
}

void Table::set_number(std::string_view field, double value) {
  int i = impl_->resolve(field);
  if (i >= 0) set_number(i, value);
}

void Table::set_number(int index, double value) {
  Impl& m = *impl_;
  if (!m.valid_index(index)) return;
  const FieldSpec& f = m.fields()[static_cast<std::size_t>(index)];
  if (!numeric_type(f.type)) {
    m.report("a number cannot be stored in a field of type " + std::string(1, f.type), m.field_subject(index));
    return;
  }
  if (m.at_end()) return;
  std::string rendered = str(value, f.width, f.decimals);
  if (rendered.empty() || rendered[0] == '*') {
    m.report("value too wide for its field", m.field_subject(index));
    rendered.clear();  // the field is left blank
  }
  if (!m.ensure_writable()) return;
  m.store(index, rendered);
}

void Table::set_memo(std::string_view field, std::string_view value) {
  int i = impl_->resolve(field);
  if (i >= 0) set_memo(i, value);
}

void Table::set_memo(int index, std::string_view value) {
  Impl& m = *impl_;
  if (!m.valid_index(index)) return;
  const FieldSpec& f = m.fields()[static_cast<std::size_t>(index)];
  if (f.type != 'M') {
    m.report("not a memo field", m.field_subject(index));
    return;
  }
  if (m.at_end()) return;
  std::size_t nul = value.find('\0');
  if (nul != std::string_view::npos) value = value.substr(0, nul);
  if (!m.ensure_writable()) return;
  if (rtrim_view(value).empty()) {
    m.store(index, "");
    return;
  }
  Status failure = Status::failure(EBADF, "the memo file is not open");
  std::int64_t block = m.memo.is_open() ? m.memo.append(value, &failure) : 0;
  if (block == 0) {
    m.report("the memo file cannot be written", m.dbt_path + failure.in_parentheses());
    return;
  }
  std::string number = std::to_string(block);
  if (number.size() > static_cast<std::size_t>(f.width)) {
    m.report("memo block number too wide for its field", m.field_subject(index));
    return;
  }
  m.store(index, std::string(static_cast<std::size_t>(f.width) - number.size(), ' ') + number);
}

void Table::replace_all(const std::function<void(Table&)>& action, const RecordCondition& condition) {
  Impl& m = *impl_;
  if (!m.open) return;
  const std::int64_t n = m.dbf.count();
  for (std::int64_t r = 1; r <= n; ++r) {
    if (!m.passes(r)) continue;
    m.pos = r;
    if (!condition || condition(*this)) action(*this);
  }
  m.pos = 0;
  m.bof = false;
}

void Table::delete_all() {
  Impl& m = *impl_;
  if (!m.ensure_writable()) return;
  for (std::int64_t r = 1; r <= m.dbf.count(); ++r) m.dbf.set_bytes(r, 0, 1, "*");
  m.pos = 0;
  m.bof = false;
}

void Table::pack() {
  Impl& m = *impl_;
  if (!m.ensure_writable()) return;
  Status s = m.dbf.pack();
  for (auto& idx : m.indexes) {
    m.fill(*idx);
    idx->dirty = true;
  }
  m.go_top();
  if (!s.ok()) m.report("the table file cannot be written", m.dbf_path + s.in_parentheses());
}

// --- indexes ------------------------------------------------------------------------

void Table::create_index(std::string_view name, std::string_view key_expression, bool unique) {
  Impl& m = *impl_;
  if (!m.ensure_open()) return;
  auto idx = std::make_unique<Index>();
  idx->path = with_extension(name, ".idx");
  std::string problem = m.parse_expression(key_expression, *idx);
  if (!problem.empty()) {
    m.report(problem, idx->path);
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
  m.bof = false;
  if (!m.ensure_open()) return false;
  Index* idx = m.controlling();
  if (!idx) {
    m.report("no index is open", m.dbf_path);
    m.pos = 0;
    return false;
  }
  auto it = idx->lower_bound(key);
  while (it != idx->end() && !m.passes(it->recno)) it = idx->next(it);
  if (it != idx->end() && begins_with(it->key, key)) {
    m.pos = it->recno;
    m.found = true;
  } else {
    m.pos = 0;
  }
  return m.found;
}

bool Table::found() const { return impl_->found; }

// --- filter -------------------------------------------------------------------------

void Table::set_filter(RecordCondition condition) { impl_->filter = std::move(condition); }
void Table::clear_filter() { impl_->filter = nullptr; }
bool Table::passes_filter() const { return !impl_->filter || impl_->filter(*this); }

// --- whole-table operations ------------------------------------------------------------

void Table::copy_to(std::string_view new_name) {
  Impl& m = *impl_;
  if (!m.ensure_open()) return;
  const std::string path = with_extension(new_name, ".dbf");
  if (path == m.dbf_path) {
    m.report("a table cannot be copied onto itself", path);
    return;
  }
  // The copy is a table at every moment: created empty, then records are
  // added and the header counts them only once they are in the file.
  const std::vector<FieldSpec> fields = m.fields();
  create(m.fs, new_name, fields, m.errors);
  std::unique_ptr<File> file;
  if (Status s = m.fs.open_write(path, &file); !s.ok()) {
    m.report("the file cannot be written", path + s.in_parentheses());
    return;
  }
  DbfLayout layout;
  layout.fields = fields;
  complete_layout(layout);
  const bool memo = layout.has_memo();
  const std::string memo_path = memo_path_of(new_name);
  MemoFile new_memo;
  if (memo) {
    if (Status s = new_memo.open(m.fs, memo_path); !s.ok()) {
      m.report("the file cannot be written", memo_path + s.in_parentheses());
      return;
    }
  }
  DbfFile out;
  out.attach(m.fs, path, std::move(file), layout);
  const int len = layout.record_length;
  Status failure;
  for (m.go_top(); !m.at_end(); m.skip(1)) {
    std::string rec = m.record(m.pos);
    if (memo) {
      rec.resize(static_cast<std::size_t>(len), ' ');
      for (int i = 0; i < m.field_count(); ++i) {
        const FieldSpec& f = layout.fields[static_cast<std::size_t>(i)];
        if (f.type != 'M') continue;
        std::string text = m.memo_text(i);
        std::string cell(static_cast<std::size_t>(f.width), ' ');
        if (!text.empty()) {
          std::string number = std::to_string(new_memo.append(text, &failure));
          if (number.size() <= cell.size() && number != "0") cell.replace(cell.size() - number.size(), number.size(), number);
        }
        rec.replace(static_cast<std::size_t>(m.offset(i)), cell.size(), cell);
      }
    }
    out.set_bytes(out.append(), 0, len, rec);
  }
  if (Status s = out.flush(); !s.ok()) failure = s;
  if (!failure.ok()) m.report("the file cannot be written", path + failure.in_parentheses());
}

void Table::copy_delimited(const std::string& path, const std::vector<std::string>& fields) {
  Impl& m = *impl_;
  if (!m.ensure_open()) return;
  std::vector<int> chosen;
  for (const std::string& f : fields) {
    int i = m.resolve(f);
    if (i >= 0 && m.fields()[static_cast<std::size_t>(i)].type != 'M') chosen.push_back(i);
  }
  std::unique_ptr<File> file;
  if (Status s = m.fs.create(path, &file); !s.ok()) {
    m.report("the file cannot be created", path + s.in_parentheses());
    return;
  }
  BufferedWriter out(std::move(file));
  for (m.go_top(); !m.at_end(); m.skip(1)) {
    const std::string& rec = m.record(m.pos);
    bool first = true;
    for (int i : chosen) {
      if (!first) out.append(',');
      first = false;
      std::string_view v = m.stored(rec, i);
      const FieldSpec& f = m.fields()[static_cast<std::size_t>(i)];
      if (f.type == 'C') {
        out.append('"');
        out.append(rtrim_view(v));
        out.append('"');
      } else if (f.type == 'N' || f.type == 'F') {
        // A number goes out as its rendering at the field's width and
        // decimals, whatever shape the stored text has (a blank reads 0).
        out.append(trim(str(val(v), f.width, f.decimals)));
      } else {
        out.append(trim(v));
      }
    }
    out.append("\r\n");
  }
  if (Status s = out.finish(); !s.ok()) m.report("the file cannot be written", path + s.in_parentheses());
}

void Table::import_text(const std::string& path) {
  Impl& m = *impl_;
  if (!m.ensure_open()) return;
  std::unique_ptr<File> in;
  if (Status s = m.fs.open_read(path, &in); !s.ok()) {
    m.report("the file cannot be opened", path + s.in_parentheses());
    return;
  }
  if (!m.ensure_writable()) return;
  // A piece holds at most the record's width, 2 per field and 1023 bytes more.
  std::size_t limit = 1023 + 2 * static_cast<std::size_t>(m.field_count());
  for (const FieldSpec& f : m.fields()) limit += static_cast<std::size_t>(f.width);
  const std::size_t width = static_cast<std::size_t>(m.fields().front().width);

  auto emit = [&](std::string_view piece) {
    std::size_t nul = piece.find('\0');
    if (nul != std::string_view::npos) piece = piece.substr(0, nul);
    while (!piece.empty() && (piece.back() == '\r' || piece.back() == '\n' || piece.back() == '\x1A')) piece.remove_suffix(1);
    if (piece.size() > width) piece = piece.substr(0, width);
    check_break();
    m.append_record();
    m.store(0, piece);
  };

  std::string piece;
  std::vector<char> chunk(1 << 16);
  std::int64_t offset = 0;
  while (true) {
    check_break();
    std::size_t got = 0;
    if (Status s = in->read_at(offset, chunk.data(), chunk.size(), &got); !s.ok()) {
      m.report("the file cannot be read", path + s.in_parentheses());
      break;
    }
    if (got == 0) break;
    offset += static_cast<std::int64_t>(got);
    std::string_view data(chunk.data(), got);
    while (!data.empty()) {
      std::size_t room = limit - piece.size();
      std::size_t lf = data.substr(0, room).find('\n');
      std::size_t take = lf == std::string_view::npos ? std::min(room, data.size()) : lf + 1;
      piece.append(data.substr(0, take));
      data.remove_prefix(take);
      if (lf != std::string_view::npos || piece.size() == limit) {
        emit(piece);
        piece.clear();
      }
    }
  }
  if (!piece.empty()) emit(piece);
}

double Table::sum(std::string_view field) {
  Impl& m = *impl_;
  int i = m.resolve(field);
  if (i < 0) return 0;
  if (!numeric_type(m.fields()[static_cast<std::size_t>(i)].type)) {
    m.report("the field is not numeric", m.field_subject(i));
    return 0;
  }
  double total = 0;
  for (m.go_top(); !m.at_end(); m.skip(1)) total += val(m.stored(m.record(m.pos), i));
  return total;
}

// --- Workspace ------------------------------------------------------------------------

Workspace::Workspace(ErrorHandler& errors, FileSystem& fs) : errors_(errors), fs_(fs) {
  for (int i = 0; i < kAreas; ++i) areas_.push_back(std::make_unique<Table>(errors, fs));
}

Table& Workspace::area(int n) {
  if (n < 1 || n > kAreas) throw std::out_of_range("work area " + std::to_string(n));
  return *areas_[static_cast<std::size_t>(n - 1)];
}

ErrorHandler& Workspace::errors() { return errors_; }
FileSystem& Workspace::files() { return fs_; }

void Workspace::flush_all() {
  for (auto& t : areas_) t->flush();
}

void Workspace::close_all() {
  // Every area is closed even when a report ends the run on the way.
  std::exception_ptr first;
  for (auto& t : areas_) {
    try {
      t->close();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace patmap::platform
