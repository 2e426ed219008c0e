/*
 * Implements Table on top of its Impl, which holds the open table file, the memo file, the
 * indexes, the current record and the filter. Every record read passes through Impl::record, which
 * reports a read failure or a malformed record and still returns the bytes. Every field write
 * passes through ensure_writable and then store, which keeps the keys of the open indexes in step
 * with the record. Failures go to report; when the handler returns, a method gives blank text or
 * 0, or changes nothing. Closing collects its write problems and reports them only after the state
 * is cleared, so a handler that ends the run finds the table already closed.
 */
#include "platform/table.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>

#include "platform/dbf_format.h"
#include "platform/table_impl.h"
#include "platform/text.h"

namespace patmap::platform {

namespace {

// Only the tail of `text` is lowered, so `ext` must be given in lower case: "TI.DBF" matches
// ".dbf", but nothing matches ".DBF".
bool ends_with_ci(std::string_view text, std::string_view ext) {
  return text.size() >= ext.size() && lower(text.substr(text.size() - ext.size())) == ext;
}

// Returned by field() for an index outside the fields, as a reference that stays valid for the
// whole run.
const FieldSpec kNoField{};

// How much of a value that does not fit its field the question shows.
constexpr std::size_t kShownValue = 60;

// A number that does not fit its field, as the question shows it: at the
// field's decimals, or in exponent form when that would be too long to read
// or there is no such rendering (infinity, or too large to scale).
std::string shown_number(double value, int width, int decimals) {
  // A rendering that is empty, starts with '*' or is longer than kShownValue falls through to the
  // %.15g form; for example, 1e300 is printed there as "1e+300".
  const std::string own = trim(str_own_width(value, width, decimals));
  if (!own.empty() && own[0] != '*' && own.size() <= kShownValue) return own;
  char buf[32];
  // The longest %.15g output, such as "-1.23456789012345e-308", is 22 characters, so 32 bytes
  // always hold it.
  std::snprintf(buf, sizeof buf, "%.15g", value);
  return buf;
}

}  // namespace

// "ti" -> "ti.dbf"; a name that already has the extension keeps it.
std::string with_extension(std::string_view name, std::string_view ext) {
  // The extension is matched without regard to case, so "TI.DBF" is kept as it is rather than
  // becoming "TI.DBF.dbf".
  if (ends_with_ci(name, ext)) return std::string(name);
  return std::string(name) + std::string(ext);
}

std::string memo_path_of(std::string_view name) {
  std::string base(name);
  // Only a ".dbf" ending in any case is stripped: "ti.DBF" and "ti" both give "ti.dbt".
  if (ends_with_ci(name, ".dbf")) base.resize(base.size() - 4);
  return base + ".dbt";
}

// --- Impl: errors, fields and records ---------------------------------------

std::string Table::Impl::field_subject(int i) const {
  // An index outside the fields names the field "?" instead of reading past the vector.
  return file_label() + ", field " + (i >= 0 && i < field_count() ? fields()[static_cast<std::size_t>(i)].name : "?");
}

std::string Table::Impl::field_subject(std::string_view field_name) const {
  // This is used for names that may not exist, so it shows the name as asked for, in upper case.
  return file_label() + ", field " + upper(field_name);
}

int Table::Impl::find_field(std::string_view field_name) const {
  // An empty name never matches, not even a field with an empty stored name.
  if (field_name.empty()) return -1;
  // Names are kept in upper case; the one asked for may be in either.
  auto same = [field_name](const std::string& stored) {
    if (stored.size() != field_name.size()) return false;
    for (std::size_t k = 0; k < stored.size(); ++k) {
      char c = field_name[k];
      // Only the asked-for name is folded, and only a–z; the stored name is compared byte for byte
      // as it stands.
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != stored[k]) return false;
    }
    return true;
  };
  // The first match wins, so if the file holds two fields with the same name, the later one is
  // never found.
  for (int i = 0; i < field_count(); ++i)
    if (same(fields()[static_cast<std::size_t>(i)].name)) return i;
  return -1;
}

int Table::Impl::resolve(std::string_view field_name) {
  int i = find_field(field_name);
  // Callers treat -1 as "read blank or 0" or "change nothing", so after Ignore the operation
  // quietly does nothing.
  if (i < 0) report("unknown field", field_subject(field_name), field_source(field_name));
  return i;
}

bool Table::Impl::valid_index(int i) {
  if (i >= 0 && i < field_count()) return true;
  // The message counts fields from 1, so a bad index 5 is reported as "no field number 6".
  report("no field number " + std::to_string(i + 1), file_label(), file_source());
  return false;
}

const std::string& Table::Impl::record(std::int64_t recno) {
  Status read;
  int fault = DbfFile::kSound;
  // fault comes back as kSound, kBadFlag, or the index of the numeric field whose text is not a
  // number.
  const std::string& r = dbf.record(recno, &read, &fault);
  if (!read.ok()) report("the table file cannot be read", dbf_path + read.in_parentheses(), dbf_path);
  if (fault != DbfFile::kSound) report_malformed(recno, r, fault);
  // The record is returned even after a report, so after Ignore the callers work on whatever bytes
  // were read.
  return r;
}

// Every read of a record goes through record(), so a record from the file is
// checked once, whichever operation reads it first. After Ignore it reads as
// it stands: a number as far as the text reader takes it, and a copy gets
// the bytes as they are.
void Table::Impl::report_malformed(std::int64_t recno, const std::string& rec, int fault) {
  const std::string where = dbf_path + ", record " + std::to_string(recno);
  if (fault == DbfFile::kBadFlag) {
    report("malformed table file: the deletion flag is \"" + escaped(std::string_view(rec).substr(0, 1)) +
               "\", not a blank or \"*\"",
           where, dbf_path);
    return;
  }
  // Any fault other than kBadFlag is the index of the offending numeric field.
  const FieldSpec& f = fields()[static_cast<std::size_t>(fault)];
  report("malformed table file: \"" + escaped(trim(stored(rec, fault))) + "\" in a numeric field is not a number",
         where + ", field " + f.name, dbf_path);
}

std::string_view Table::Impl::stored(const std::string& rec, int i) const {
  // The view is clipped to the record. For a 14-byte record and a field at offset 10 of width 8,
  // it returns the 4 bytes present; at an offset of 14 or more, it returns an empty view.
  std::size_t off = static_cast<std::size_t>(offset(i));
  std::size_t w = static_cast<std::size_t>(fields()[static_cast<std::size_t>(i)].width);
  if (off >= rec.size()) return {};
  return std::string_view(rec).substr(off, std::min(w, rec.size() - off));
}

std::string Table::Impl::padded(std::string_view bytes, int width) const {
  std::string s(bytes);
  // This pads with blanks, or cuts, to exactly `width`.
  s.resize(static_cast<std::size_t>(width), ' ');
  return s;
}

// Each key field takes its full width, so the key length is the sum of the widths. For fields of
// widths 3 and 5 holding "ab" and "x", the key is "ab x    ".
void Table::Impl::append_key(std::string& out, const Index& idx, std::int64_t recno) {
  const std::string& rec = record(recno);
  for (int f : idx.fields) {
    std::string_view v = stored(rec, f);
    out.append(v);
    // This never underflows: stored() never returns more than the field's width.
    out.append(static_cast<std::size_t>(fields()[static_cast<std::size_t>(f)].width) - v.size(), ' ');
  }
}

std::string Table::Impl::key_of(const Index& idx, std::int64_t recno) {
  std::string key;
  key.reserve(static_cast<std::size_t>(idx.key_length));
  append_key(key, idx, recno);
  return key;
}

bool Table::Impl::ensure_open() {
  if (open) return true;
  // The message names either no table or the path whose open failed, taken from `unopened`.
  report("no table is open", unopened.empty() ? std::string("(no table)") : unopened + ", which could not be opened",
         unopened);
  return false;
}

bool Table::Impl::ensure_writable() {
  if (!ensure_open()) return false;
  Status s = dbf.make_writable();
  if (s.ok()) return true;
  report("the table file cannot be written", dbf_path + s.in_parentheses(), dbf_path);
  return false;
}

void Table::Impl::store(int i, std::string_view value) {
  // The old keys are taken before the bytes change, because erase needs the key each entry is
  // filed under. Only indexes whose key uses field i are touched.
  std::vector<std::pair<Index*, std::string>> touched;
  for (auto& idx : indexes)
    if (std::find(idx->fields.begin(), idx->fields.end(), i) != idx->fields.end())
      touched.emplace_back(idx.get(), key_of(*idx, pos));
  const FieldSpec& f = fields()[static_cast<std::size_t>(i)];
  if (Status s = dbf.set_bytes(pos, offset(i), f.width, value); !s.ok()) {
    report("the table file cannot be read", dbf_path + s.in_parentheses(), dbf_path);
    return;
  }
  for (auto& [idx, old_key] : touched) {
    std::string new_key = key_of(*idx, pos);
    // An unchanged key leaves the index as it is and does not mark it dirty.
    if (new_key == old_key) continue;
    idx->erase(old_key, static_cast<std::uint32_t>(pos));
    idx->insert(new_key, static_cast<std::uint32_t>(pos));
    idx->dirty = true;
  }
}

std::int64_t Table::Impl::append_record() {
  std::int64_t r = dbf.append();
  for (auto& idx : indexes) {
    idx->insert({}, static_cast<std::uint32_t>(r));  // a blank record's key is all blanks
    idx->dirty = true;
  }
  // The new record becomes current, so the following set_* calls fill it in.
  pos = r;
  return r;
}

std::string Table::Impl::memo_text(int i) {
  if (at_end()) return {};
  // The field holds the block number in decimal, right-aligned with blanks. For example, "
  // 12" is trimmed to "12", which gives block 12.
  const std::string field = trim(stored(record(pos), i));
  if (field.empty()) return {};
  std::int64_t block = 0;
  for (char c : field) {
    // The check runs before the multiply: once past 2^40, a further digit would still fit in
    // int64, but such a number is rejected as invalid.
    if (c < '0' || c > '9' || block > (std::int64_t{1} << 40)) {
      report("invalid memo block number", field_subject(i), dbt_path);
      return {};
    }
    block = block * 10 + (c - '0');
  }
  // Block 0, or a table whose memo file did not open, reads as no text without a report.
  if (block == 0 || !memo.is_open()) return {};
  std::string text;
  switch (memo.read(block, text)) {
    case MemoFile::ReadResult::kOk:
      return text;
    case MemoFile::ReadResult::kPastEnd:
      report("memo block " + std::to_string(block) + " lies past the end of the memo file",
             dbt_path + ", field " + fields()[static_cast<std::size_t>(i)].name, dbt_path);
      return {};
    case MemoFile::ReadResult::kReadError:
      report("the memo file cannot be read", dbt_path, dbt_path);
      return {};
  }
  return {};
}

bool Table::Impl::flush_records(std::vector<Error>* later) {
  // The texts reach the disk before the records that name their blocks.
  if (Status s = memo.sync(); !s.ok())
    tell({"the memo file cannot be written", dbt_path + s.in_parentheses(), dbt_path}, later);
  // A memo failure is reported but does not stop the table flush. Only the table file's result is
  // returned, and it is passed on to write_indexes.
  Status s = dbf.flush();
  if (!s.ok()) tell({"the table file cannot be written", dbf_path + s.in_parentheses(), dbf_path}, later);
  return s.ok();
}

void Table::Impl::flush(std::vector<Error>* later) {
  if (!open) return;
  write_indexes(flush_records(later), later);
}

void Table::Impl::close() {
  std::vector<Error> problems;
  // Problems are gathered and reported after forget(), so a handler that throws finds the table
  // closed and its indexes dropped.
  if (open) write_indexes(flush_records(&problems), &problems);
  indexes.clear();
  forget();
  for (const Error& e : problems) errors.report(e);
}

void Table::Impl::close_without_writing() {
  std::vector<Error> problems;
  for (auto& idx : indexes)
    if (idx->dirty) remove_index_file(*idx, &problems);
  indexes.clear();
  forget();
  for (const Error& e : problems) errors.report(e);
}

void Table::Impl::forget() {
  dbf.close();
  memo.close();
  open = false;
  name.clear();
  dbf_path.clear();
  dbt_path.clear();
  unopened.clear();
  pos = 0;
  found = false;
  // The filter and the unopened path are cleared as well, so a reopened table starts with no
  // filter.
  filter = nullptr;
}

// --- Table ----------------------------------------------------------------------

Table::Table(ErrorHandler& errors, FileSystem& fs, Clock& clock)
    : impl_(std::make_unique<Impl>(*this, errors, fs, clock)) {}

Table::~Table() {
  try {
    // close() may throw when the error handler ends the run, and the catch keeps that exception
    // from leaving the destructor.
    impl_->close();
  } catch (...) {
    // A destructor cannot end the run; the records are written as far as they could be.
  }
}

void Table::open(std::string_view name, const std::vector<std::string>& indexes) {
  Impl& m = *impl_;
  // The table is closed first, so a failed open leaves it closed, with `unopened` naming the path
  // for ensure_open's report.
  m.close();
  std::string path = with_extension(name, ".dbf");
  std::unique_ptr<File> file;
  if (Status s = m.fs.open_read(path, &file); !s.ok()) {
    m.unopened = path;
    m.report("the file cannot be opened", path + s.in_parentheses(), path);
    return;
  }
  DbfLayout layout;
  if (Problem problem = parse_dbf_header(*file, layout); !problem.ok()) {
    m.unopened = path;
    m.report("malformed table file: " + problem.message(),
             problem.field().empty() ? path : path + ", field " + problem.field(), path);
    return;
  }
  m.name = std::string(name);
  m.dbf_path = path;
  // The memo path comes from the given name, not from `path`, and memo_path_of strips a ".dbf"
  // that is already there.
  m.dbt_path = memo_path_of(name);
  m.dbf.attach(m.fs, m.clock, path, std::move(file), std::move(layout));
  m.open = true;
  if (m.dbf.layout().has_memo()) {
    // A memo file that fails to open is reported, but the table stays open; its memo fields then
    // read as empty text.
    if (Status s = m.memo.open(m.fs, m.dbt_path); !s.ok())
      m.report("the memo file cannot be opened", m.dbt_path + s.in_parentheses(), m.dbt_path);
  }
  for (const std::string& index_name : indexes)
    if (auto idx = m.load_index(index_name)) m.indexes.push_back(std::move(idx));
  // This runs after the indexes load, so the first record follows the index order.
  m.go_top();
}

bool Table::is_open() const { return impl_->open; }
const std::string& Table::name() const { return impl_->name; }
void Table::close() { impl_->close(); }

void close_tables(std::span<Table* const> tables) {
  std::exception_ptr first;
  for (Table* t : tables) {
    try {
      t->close();
    } catch (...) {
      // Only the first exception is kept; later ones are dropped, and every remaining table is
      // still closed.
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}
void Table::close_without_writing() { impl_->close_without_writing(); }

void Table::flush() { impl_->flush(); }

void Table::write_back() {
  Impl& m = *impl_;
  if (!m.open) return;
  // A changed index is written when it closes; until then its file goes, and
  // that reaches the disk before the records it lacks do, so that after a
  // power cut no index file disagrees with its table.
  const Index* erased = nullptr;
  for (auto& idx : m.indexes) {
    if (!idx->dirty) continue;
    m.remove_index_file(*idx);
    erased = idx.get();
  }
  if (erased != nullptr) {
    // One folder sync covers every removal; a failure is reported under the path of the last index
    // removed.
    if (Status s = m.fs.sync_folder(); !s.ok())
      m.report("the index file cannot be written", erased->path + s.in_parentheses(), erased->path);
  }
  m.flush_records();
}

// --- structure --------------------------------------------------------------------

int Table::field_count() const { return impl_->field_count(); }

std::string Table::field_name(int n) const {
  // Numbering starts at 1 here, while field() and field_index() count from 0.
  if (n < 1 || n > impl_->field_count()) return "";
  return impl_->fields()[static_cast<std::size_t>(n - 1)].name;
}

int Table::field_index(std::string_view name) const { return impl_->find_field(name); }

const FieldSpec& Table::field(int index) const {
  if (index < 0 || index >= impl_->field_count()) return kNoField;
  return impl_->fields()[static_cast<std::size_t>(index)];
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
  // A memo field is checked before at_end(); memo_text itself returns "" past the end.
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
    // The memo text is kept in scratch so that the view outlives the call; the next memo read
    // through text_view overwrites it.
    m.scratch = m.memo_text(index);
    return rtrim_view(m.scratch);
  }
  if (m.at_end()) return {};
  // A character field's view points into the cached record, not into a copy.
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
    m.report("the field is not numeric", m.field_subject(index),
             m.field_source(m.fields()[static_cast<std::size_t>(index)].name));
    return 0;
  }
  if (m.at_end()) return 0;
  // val parses the stored text; a blank field reads as 0.
  return val(m.stored(m.record(m.pos), index));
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
    m.report("a text cannot be stored in a numeric field", m.field_subject(index), m.field_source(f.name));
    return;
  }
  if (m.at_end()) return;  // past the last record there is no record to change
  const std::size_t width = static_cast<std::size_t>(f.width);
  // The width is checked on the value without its trailing blanks. With width 5, "abc   " passes
  // and is cut to "abc  ", while "abcdefg" is reported and, after Ignore, stored as "abcde".
  if (rtrim_view(value).size() > width)
    // The record and the value let the user find the page it came from.
    m.report("value too wide for its field", m.file_label() + ", record " + std::to_string(m.pos) + ", field " +
                                                 f.name + ": \"" + excerpt(rtrim_view(value), kShownValue) + "\"");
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
    m.report("a number cannot be stored in a field of type " + std::string(1, f.type), m.field_subject(index),
             m.field_source(f.name));
    return;
  }
  if (m.at_end()) return;
  std::string rendered = str(value, f.width, f.decimals);
  // An empty or '*'-led rendering is how str marks a number that does not fit the field's width
  // and decimals.
  if (rendered.empty() || rendered[0] == '*') {
    m.report("value too wide for its field", m.file_label() + ", record " + std::to_string(m.pos) + ", field " +
                                                 f.name + ": " + shown_number(value, f.width, f.decimals));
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
    m.report("not a memo field", m.field_subject(index), m.field_source(f.name));
    return;
  }
  if (m.at_end()) return;
  std::size_t nul = value.find('\0');
  // The text is cut at its first NUL, so "ab\0cd" is stored as "ab".
  if (nul != std::string_view::npos) value = value.substr(0, nul);
  if (!m.ensure_writable()) return;
  // An all-blank text blanks the field without using a memo block.
  if (rtrim_view(value).empty()) {
    m.store(index, "");
    return;
  }
  // The preset failure is what gets reported when the memo file is not open; append also returns 0
  // when it fails, and it sets `failure` then.
  Status failure = Status::failure(EBADF, "the memo file is not open");
  std::int64_t block = m.memo.is_open() ? m.memo.append(value, &failure) : 0;
  if (block == 0) {
    m.report("the memo file cannot be written", m.dbt_path + failure.in_parentheses(), m.dbt_path);
    return;
  }
  std::string number = std::to_string(block);
  if (number.size() > static_cast<std::size_t>(f.width)) {
    m.report("memo block number too wide for its field", m.field_subject(index), m.dbt_path);
    return;
  }
  // The block number is right-aligned. For width 10 and block 12, the field holds eight blanks and
  // then "12", which memo_text trims and parses back.
  m.store(index, std::string(static_cast<std::size_t>(f.width) - number.size(), ' ') + number);
}

void Table::replace_all(const std::function<void(Table&)>& action, const RecordCondition& condition) {
  Impl& m = *impl_;
  if (!m.open) return;
  // The count is taken once, so records that `action` appends are not visited. The walk goes in
  // record number order, ignoring any index.
  const std::int64_t n = m.dbf.count();
  for (std::int64_t r = 1; r <= n; ++r) {
    if (!m.passes(r)) continue;
    m.pos = r;
    // An empty condition counts as true.
    if (!condition || condition(*this)) action(*this);
  }
  m.pos = 0;
}

void Table::delete_all() {
  Impl& m = *impl_;
  if (!m.ensure_writable()) return;
  for (std::int64_t r = 1; r <= m.dbf.count(); ++r) {
    // Only the flag byte at offset 0 of each record is written. The count is read again on each
    // pass, and the indexes are left as they are.
    if (Status s = m.dbf.set_bytes(r, 0, 1, std::string_view(&dbf::kDeleted, 1)); !s.ok()) {
      m.report("the table file cannot be read", m.dbf_path + s.in_parentheses(), m.dbf_path);
      break;
    }
  }
  m.pos = 0;
}

void Table::pack() {
  Impl& m = *impl_;
  if (!m.ensure_writable()) return;
  Status read;
  Status s = m.dbf.pack(&read);
  // A read failure stops before the indexes are rebuilt. A write failure is reported only after
  // each index has been refilled and the table moved to the first record.
  if (!read.ok()) {
    m.report("the table file cannot be read", m.dbf_path + read.in_parentheses(), m.dbf_path);
    return;
  }
  for (auto& idx : m.indexes) {
    m.fill(*idx);
    idx->dirty = true;
  }
  m.go_top();
  if (!s.ok()) m.report("the table file cannot be written", m.dbf_path + s.in_parentheses(), m.dbf_path);
}

// --- filter -------------------------------------------------------------------------

void Table::set_filter(RecordCondition condition) { impl_->filter = std::move(condition); }

double Table::sum(std::string_view field) {
  Impl& m = *impl_;
  int i = m.resolve(field);
  if (i < 0) return 0;
  if (!numeric_type(m.fields()[static_cast<std::size_t>(i)].type)) {
    m.report("the field is not numeric", m.field_subject(i), m.field_source(field));
    return 0;
  }
  double total = 0;
  // The loop goes from go_top with skip(1), so it follows the controlling order and the filter,
  // and it leaves the table past the end.
  for (m.go_top(); !m.at_end(); m.skip(1)) total += val(m.stored(m.record(m.pos), i));
  return total;
}

}  // namespace patmap::platform
