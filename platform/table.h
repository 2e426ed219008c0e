// The table engine: dBASE III tables (.dbf) with memo files (.dbt) and
// single-key index files (.idx), opened in numbered work areas.
//
// A table name is a path without extension ("ti" or "/tmp/x/ti"); the engine
// adds ".dbf", ".dbt" and ".idx" (a name that already ends in ".dbf", or an
// index name in ".idx", is taken as it is). Field names match without regard
// to case.
//
// Values: a character field holds its text padded with blanks to its width; a
// numeric field holds the number-to-text rendering at its width and decimals,
// so a number read back is the rounded number that was stored; a blank numeric
// field reads as 0; a memo field holds a block number and its text lives in
// the memo file. Past the last record (after a failed seek or locate, a skip
// forwards from the last record, or a move to a record number outside the
// table) every field reads blank, eof() is true and further skips stay there.
//
// Errors (a value too wide for its field, an unknown field name, a file that
// cannot be opened, created or read, a malformed file) go to the ErrorHandler
// given to the Workspace. When it returns (Ignore), the operation goes on as
// each method states; a table that failed to open behaves as an empty table
// with no fields.
//
// Records are cached and written back when the table is flushed or closed
// (never one system call per field); the cache is bounded, so a large table is
// not held whole. An index lives in memory while it is open and its file is
// written when it is flushed or closed (only when it was built or changed),
// byte for byte what a fresh build over all records gives. A table file is
// written only when the program changes the table.
//
// Whatever stops the program, a power cut included, every file the engine
// leaves is sound: a table file's header never counts a record that is not in
// the file in full, a memo file's header names a block that is free, and an
// index file is either whole or absent. A new table or index file is made
// whole beside the old one and renamed into place. A flush, a write-back and a
// close sync what they write: the memo texts, then the records, then the
// header that counts them; a power cut loses at most what was done since the
// last of them.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/file_system.h"

namespace patmap::platform {

struct FieldSpec {
  std::string name;  // stored in upper case, at most 10 characters
  char type = 'C';   // 'C' character, 'N' numeric, 'M' memo (also read: 'F', 'D', 'L')
  int width = 0;     // a character field may be up to 65535 wide
  int decimals = 0;
};

class Table;
using RecordCondition = std::function<bool(const Table&)>;

class Table {
 public:
  // A header the table writes carries the date `clock` gives.
  Table(ErrorHandler& errors, FileSystem& fs, Clock& clock = Clock::system());
  ~Table();  // closes the table (flushing records and writing open indexes)
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // --- files -------------------------------------------------------------
  // Opens "<name>.dbf" (closing whatever this table held), positioned on the
  // first record. With `indexes`, also opens those existing index files
  // ("<index>.idx"); the first becomes the controlling order (and the first
  // record is the first in its order). An index file that is malformed or
  // cannot be opened is reported and left closed; one that does not match the
  // table's records is reported and, after Ignore, holds the records as they
  // are.
  void open(std::string_view name, const std::vector<std::string>& indexes = {});
  bool is_open() const;
  const std::string& name() const;  // the name given to open(), "" when closed
  // Writes back cached records, the header and open indexes, and closes.
  void close();
  // Writes back cached records, the header and the changed index files, and
  // stays open: what is on disk then holds everything done so far.
  void flush();
  // Closes without writing back what is held in memory: the files keep what
  // they hold on disk, which is sound (a changed index's file is removed).
  // For a work table whose contents are not worth their cost.
  void close_without_writing();
  // Writes back cached records and the header, and stays open. A changed
  // index is not written (it may be rebuilt many times before it closes);
  // its file is removed instead, so that none disagrees with the table.
  void write_back();

  // Creates the empty structure table "<name>.dbf" (fields FIELD_NAME C 10,
  // FIELD_TYPE C 1, FIELD_LEN N 3, FIELD_DEC N 4) and opens it here.
  void create_structure(std::string_view name);
  // This table must be a structure table: makes "<new_name>.dbf" (and a new
  // 4-byte "<new_name>.dbt" when a row has type "m") from its rows, every row
  // in record order, closes the structure table and opens the new table here.
  // A row with an unknown type, a bad width or a name already used is reported
  // and left out.
  void create_from_structure(std::string_view new_name);
  // Creates an empty table with the given fields (and its memo file when one
  // is a memo field), replacing any file of that name. Does not open it.
  static void create(FileSystem& fs, std::string_view name, const std::vector<FieldSpec>& fields, ErrorHandler& errors,
                     Clock& clock = Clock::system());

  // --- structure ---------------------------------------------------------
  int field_count() const;
  // Name of field n (from 1) in upper case; "" past the last field or below 1.
  std::string field_name(int n) const;
  // Index (from 0) of the named field, -1 when there is none.
  int field_index(std::string_view name) const;
  const FieldSpec& field(int index) const;  // an empty FieldSpec outside the fields

  // --- position ----------------------------------------------------------
  // All moves follow the controlling index when one is set, record order
  // otherwise; go_top, skip, seek and locate pass over records that fail the
  // filter.
  void go_top();
  void go_to(std::int64_t recno);  // ignores index and filter; outside 1..count: past the end
  void skip(std::int64_t n = 1);   // backwards from the first record: stays on it
  bool eof() const;
  std::int64_t recno() const;  // record_count() + 1 past the end
  std::int64_t record_count() const;
  // Goes to the first record (from the top) for which `condition` holds;
  // past the end when none does. Returns whether it found one (also found()).
  bool locate(const RecordCondition& condition);

  // --- reading (blank past the end) --------------------------------------
  // The field's value as text: a character field padded to its width, a
  // numeric field as stored, a memo field as its memo text. An unknown field
  // is the platform's error; after Ignore it reads "".
  std::string text(std::string_view field) const;
  std::string text(int index) const;
  // The character field's text without its trailing blanks, as a view into
  // the record that stays valid until the next operation on this table.
  std::string_view text_view(std::string_view field) const;
  std::string_view text_view(int index) const;
  // A numeric field's stored value (0 when blank). Any other field is the
  // platform's error and reads 0.
  double number(std::string_view field) const;
  double number(int index) const;

  // --- writing -----------------------------------------------------------
  // Appends a blank record and makes it the current one.
  void append_blank();
  // Assignments past the last record change nothing.
  // Character field: a text longer than the field, without its trailing
  // blanks, is the platform's error; after Ignore it is stored cut. A memo
  // field takes the text as set_memo does; a numeric field is an error.
  void set_text(std::string_view field, std::string_view value);
  void set_text(int index, std::string_view value);
  // Numeric field: stores the rendering at the field's width and decimals; a
  // number too wide is the platform's error and after Ignore leaves the field
  // blank.
  void set_number(std::string_view field, double value);
  void set_number(int index, double value);
  // Memo field: stores the text (up to its first NUL) in the memo file from
  // its next free block; an empty or all-blank text leaves the field blank.
  void set_memo(std::string_view field, std::string_view value);
  void set_memo(int index, std::string_view value);
  // Visits every record that passes the filter and `condition` (all when it
  // is empty), in record order, and lets `action` assign fields of it. Open
  // indexes follow the changes. Leaves the table past the end.
  void replace_all(const std::function<void(Table&)>& action, const RecordCondition& condition = {});
  void delete_all();  // marks every record deleted; leaves the table past the end
  void pack();        // removes the deleted records; goes to the first record

  // --- indexes -----------------------------------------------------------
  // Builds the index "<name>.idx" on `key_expression` (field names joined by
  // "+") over every record (the filter does not apply). With `unique`, one
  // entry per key value, for its first record. It becomes the only open index
  // and the controlling order; the table goes to its first record in key order.
  void create_index(std::string_view name, std::string_view key_expression, bool unique);
  // Opens an existing index file as the only open index and controlling order.
  void open_index(std::string_view name);
  // Closes the open indexes (writing their files); record order again.
  void close_indexes();
  // Seeks `key` in the controlling index: the first entry whose key begins
  // with `key` (a shorter text finds the first key that begins with it) and
  // whose record passes the filter. Returns found(); past the end when not.
  // Without an open index it is the platform's error.
  bool seek(std::string_view key);
  bool found() const;

  // --- filter ------------------------------------------------------------
  // Only the records for which `condition` holds are visited (all records
  // with an empty condition).
  void set_filter(RecordCondition condition);

  // --- whole-table operations -------------------------------------------
  // The whole-table operations visit the records in the controlling order and
  // leave the table past the end.
  // Copies every record that passes the filter, all fields, to a new table
  // "<new_name>.dbf" (with its memo file when the table has memo fields, its
  // texts stored anew); deletion marks are copied.
  void copy_to(std::string_view new_name);
  // Writes the named fields of every record that passes the filter to the
  // text file `path`, made anew (see NewFile): fields separated by ",", a character field as "text"
  // without its trailing blanks, a numeric field as its value at the field's
  // width and decimals (whole when it needs more) without blanks, each
  // record's line ended by CR LF; no header and no end-of-file byte. Memo
  // fields are left out; an unknown field is the platform's error and is
  // left out.
  void copy_delimited(const std::string& path, const std::vector<std::string>& fields);
  // Appends one record per line of the text file `path` (the import rules of
  // the line table: pieces up to and including a line feed, at most record
  // width + 2 per field + 1023 bytes; a NUL drops the rest of its piece;
  // trailing CR, LF and 0x1A removed; stored into the first field).
  void import_text(const std::string& path);
  // Appends one record per text of `lines`, stored into the first field, as
  // the import stores a line. It does not stop for Ctrl-C: a run that is
  // ending leaves the lines of the page it was reading this way.
  void append_lines(const std::vector<std::string_view>& lines);
  // Sum of a numeric field over the records that pass the filter.
  double sum(std::string_view field);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Closes each of `tables` in turn, every one of them even when a report ends
// the run on the way; the first such end is passed on once all are closed.
void close_tables(std::span<Table* const> tables);
inline void close_tables(std::initializer_list<Table*> tables) {
  close_tables(std::span<Table* const>(tables.begin(), tables.size()));
}

}  // namespace patmap::platform
