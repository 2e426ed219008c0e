// The state behind a Table: the record store, the memo file, the open
// indexes, the record pointer and the filter. Internal to the table engine;
// its methods are defined by concern: records and fields in table.cc, order
// and moves in table_cursor.cc, indexes in table_indexes.cc.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf_file.h"
#include "platform/file_system.h"
#include "platform/index.h"
#include "platform/memo_file.h"
#include "platform/problem.h"
#include "platform/table.h"
#include "platform/text.h"

namespace patmap::platform {

// "ti" -> "ti.dbf"; a name that already has the extension keeps it.
std::string with_extension(std::string_view name, std::string_view ext);
// The memo file of the table `name`: "ti" -> "ti.dbt".
std::string memo_path_of(std::string_view name);
inline bool numeric_type(char t) { return t == 'N' || t == 'F'; }

struct Table::Impl {
  Impl(Table& self, ErrorHandler& errors, FileSystem& fs, Clock& clock)
      : self(self), errors(errors), fs(fs), clock(clock) {}

  Table& self;
  ErrorHandler& errors;
  FileSystem& fs;
  Clock& clock;
  std::string name;
  std::string dbf_path;
  std::string dbt_path;
  std::string unopened;  // the file the last open could not open, for later messages
  DbfFile dbf;
  MemoFile memo;
  bool open = false;
  std::int64_t pos = 0;  // 0: past the end
  bool found = false;
  std::vector<std::unique_ptr<Index>> indexes;  // the first is the controlling order
  RecordCondition filter;
  std::string scratch;  // memo text behind text_view
  // The index entry the last move reached, for the next move from it.
  const Index* cursor_index = nullptr;
  std::uint64_t cursor_version = 0;
  Index::Pos cursor_pos;
  std::int64_t cursor_recno = 0;

  // --- errors ---------------------------------------------------------------
  // `source` says where a failure that can repeat comes from (see Error).
  void report(std::string message, std::string subject, std::string source = "") {
    errors.report(Error{std::move(message), std::move(subject), std::move(source)});
  }
  // The source of a failure of this table's file, or of the errors that
  // follow from it when the file could not be opened.
  std::string file_source() const { return !dbf_path.empty() ? dbf_path : unopened; }
  // The source of a field this table lacks or cannot use as asked.
  std::string field_source(std::string_view field_name) const {
    return open ? dbf_path + ", field " + upper(field_name) : unopened;
  }
  std::string file_label() const {
    if (!dbf_path.empty()) return dbf_path;
    return unopened.empty() ? std::string("no table open") : unopened + " (not opened)";
  }
  // A record of the file whose deletion flag or numeric field (`fault`, as
  // DbfFile::record gives it) is broken: "malformed table file", naming the
  // file, the record and the field.
  void report_malformed(std::int64_t recno, const std::string& rec, int fault);
  std::string field_subject(int i) const;
  std::string field_subject(std::string_view field_name) const;

  // --- structure --------------------------------------------------------------
  const std::vector<FieldSpec>& fields() const { return dbf.layout().fields; }
  int field_count() const { return static_cast<int>(fields().size()); }
  int offset(int i) const { return dbf.layout().offsets[static_cast<std::size_t>(i)]; }
  int find_field(std::string_view field_name) const;
  // The field's index, or -1 after reporting it unknown.
  int resolve(std::string_view field_name);
  bool valid_index(int i);

  // --- records ----------------------------------------------------------------
  bool at_end() const { return pos < 1 || pos > dbf.count(); }
  const std::string& record(std::int64_t recno);
  // The stored part of the field (without the blanks past the stored bytes).
  std::string_view stored(const std::string& rec, int i) const;
  std::string padded(std::string_view bytes, int width) const;
  std::string key_of(const Index& idx, std::int64_t recno);
  // The same key, onto the end of `out`.
  void append_key(std::string& out, const Index& idx, std::int64_t recno);
  bool ensure_open();
  bool ensure_writable();
  // Stores `value` (at most the field's width) into field i of the current
  // record and brings the open indexes up to date.
  void store(int i, std::string_view value);
  std::int64_t append_record();
  std::string memo_text(int i);

  // --- order and filter -------------------------------------------------------
  Index* controlling() const { return indexes.empty() ? nullptr : indexes.front().get(); }
  bool passes(std::int64_t recno);
  Index::Pos entry_of(const Index& idx, std::int64_t recno);
  // Notes `p` as the entry a move reached; its record number (0 at the end).
  std::int64_t reached(const Index& idx, Index::Pos p);
  std::int64_t first_candidate();
  std::int64_t last_candidate();
  std::int64_t next_candidate(std::int64_t recno);
  std::int64_t prev_candidate(std::int64_t recno);
  // From `r` on (in the order), the first record that passes the filter; 0 for none.
  std::int64_t forward_passing(std::int64_t r);
  std::int64_t backward_passing(std::int64_t r);
  void go_top() { pos = forward_passing(first_candidate()); }
  void skip(std::int64_t n);

  // --- indexes ------------------------------------------------------------------
  // Checks a key expression against the fields; fills the index's fields,
  // expression and key length; what is wrong, if anything.
  Problem parse_expression(std::string_view expression, Index& idx);
  void fill(Index& idx);
  // Writes the index file when it has changed, so that it is whole on disk at
  // every moment; reports a failure. An index file that could not be written
  // is erased rather than left to disagree with its table (a failure to erase
  // it is reported as well).
  void write_index(Index& idx, std::vector<Error>* later = nullptr);
  // Writes the changed indexes when the table's records are all in the file;
  // otherwise removes their files, which would name records it does not hold.
  void write_indexes(bool records_on_disk, std::vector<Error>* later = nullptr);
  // The records first, then the indexes as write_indexes; none stays open.
  void close_indexes(std::vector<Error>* later = nullptr);
  void remove_index_file(const Index& idx, std::vector<Error>* later = nullptr);
  std::unique_ptr<Index> load_index(std::string_view index_name);

  // --- closing ------------------------------------------------------------------
  // Reports `e` now, or keeps it in `later` for the end of a close.
  void tell(Error e, std::vector<Error>* later);
  // Writes back the changed records and the header; whether all of them are
  // in the file now.
  bool flush_records(std::vector<Error>* later = nullptr);
  // Writes back the records, the header and the changed index files.
  void flush(std::vector<Error>* later = nullptr);
  void close();
  void close_without_writing();
  // Lets go of the files and resets the state, writing nothing.
  void forget();
};

}  // namespace patmap::platform
