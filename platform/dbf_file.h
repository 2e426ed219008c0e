// The table file (.dbf): its header, its field descriptors and its records,
// with a bounded record cache. Internal to the table engine.
//
// A cached record is kept without its trailing blanks; whatever lies past the
// stored bytes reads as blanks. Changed and appended records are written back
// on flush, or in one batch when the cache grows past its bound.
//
// The file on disk is a valid table at every moment, after a power cut too:
// its header never counts a record that is not in the file in full. Records
// go to the file, and are synced, before the header counts them; a count that
// shrinks is written and synced before the file is cut. When a write fails,
// the header counts the records that did reach the file, whatever the cache
// still holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/clock.h"
#include "platform/dbf_format.h"
#include "platform/file_system.h"
#include "platform/problem.h"
#include "platform/table.h"

namespace patmap::platform {

struct DbfLayout {
  std::uint8_t version = dbf::kPlain;
  std::vector<FieldSpec> fields;
  std::vector<int> offsets;  // each field's offset in the record (the deletion flag is byte 0)
  int header_length = 0;
  int record_length = 1;
  std::int64_t record_count = 0;
  // The reserved header bytes of a file that was read, kept as they were.
  std::string reserved = std::string(dbf::kReservedSize, '\0');

  bool has_memo() const;
};

// Parses and checks a table file's header; the file's size bounds the records.
Problem parse_dbf_header(File& file, DbfLayout& layout);

// Whether the bytes of a numeric field are what a table file may hold there:
// blanks; a number that the text reader reads whole (blanks before and after
// it, an optional sign, digits with an optional point, or a point and digits,
// and an optional exponent), as this engine and other dBASE tools render
// numbers; or asterisks alone, the mark of a number too wide for its field,
// which reads as 0 like a blank. Letters, NUL bytes, a comma or a blank inside
// the number make the field unsound: the reader would take it for another
// value.
bool numeric_field_sound(std::string_view bytes);

// Checks a field list for a new table; the first problem found, in order.
Problem check_new_fields(const std::vector<FieldSpec>& fields);

// Fills in offsets, header and record length of a new layout from its fields.
void complete_layout(DbfLayout& layout);

// The header bytes of `layout` with `date` and `record_count`.
std::string dbf_header_bytes(const DbfLayout& layout, const Date& date);

// Bounds the bytes held by the record caches of all open tables together (the
// default is 64 MiB; each table keeps at least 1/64 of it). For tests.
void set_record_cache_limit(std::size_t bytes);
std::size_t record_cache_limit();
std::size_t record_cache_total();

class DbfFile {
 public:
  DbfFile() = default;
  ~DbfFile() { close(); }
  DbfFile(const DbfFile&) = delete;
  DbfFile& operator=(const DbfFile&) = delete;

  // Takes the file `path` opened through `fs`, whose header parsed into
  // `layout`; a header it writes carries the date `clock` gives.
  void attach(FileSystem& fs, Clock& clock, std::string path, std::unique_ptr<File> file, DbfLayout layout);
  bool is_open() const { return file_ != nullptr; }
  const DbfLayout& layout() const { return layout_; }
  std::int64_t count() const { return layout_.record_count; }
  bool writable() const { return file_ != nullptr && file_->writable(); }
  // Reopens the file for writing (a user's table is opened read-only until the
  // program writes to it).
  Status make_writable();

  // What content_fault finds wrong with a record.
  static constexpr int kSound = -2;    // nothing
  static constexpr int kBadFlag = -1;  // the deletion flag is neither ' ' nor '*'
  // The record's bytes without trailing blanks (1 <= recno <= count()). Valid
  // until the next call that reads or changes records. A failed read is kept
  // in `read_status` (the record then reads blank). With `fault`, a record
  // that came from the file is checked the first time it is asked for after
  // being read (see content_fault), and what is wrong is put in `fault`, once
  // per record while the file is open; records the engine appended are not.
  const std::string& record(std::int64_t recno, Status* read_status = nullptr, int* fault = nullptr);
  // kSound, kBadFlag, or the index of the first numeric field whose bytes are
  // not numeric_field_sound.
  int content_fault(std::string_view bytes) const;
  // Replaces `width` bytes at `offset` of the record by `value` (at most
  // `width` bytes, padded with blanks). When the record cannot be read from
  // the file, nothing changes and the failure is returned.
  Status set_bytes(std::int64_t recno, int offset, int width, std::string_view value);
  // Appends a blank record; returns its number.
  std::int64_t append();
  // Removes the records whose deletion flag is "*"; keeps the order of the
  // rest. When a record cannot be read, nothing changes and `*read_status`
  // says why; otherwise the result is the first failure to write.
  Status pack(Status* read_status);

  // Writes changed records, the end-of-file byte and the header, each synced;
  // nothing when nothing changed. On failure (a failed sync included) the
  // header counts the records on disk in full.
  Status flush();
  void close();

 private:
  // A record read from the file, kept while it is used, changed or not.
  struct Slot {
    std::string bytes;
    bool dirty = false;
    bool unchecked = false;  // read from the file and not yet checked by record()
    std::list<std::int64_t>::iterator lru;
  };
  Slot& slot(std::int64_t recno, Status* read_status);
  Slot& insert(std::int64_t recno, std::string bytes, bool dirty);
  std::string& tail_record(std::int64_t recno) { return tail_[static_cast<std::size_t>(recno - disk_count_ - 1)]; }
  void evict_if_needed(std::int64_t keep);
  void account(std::ptrdiff_t delta);
  Status write_dirty();
  Status write_header(std::int64_t count);
  Status lower_header(std::int64_t count);
  std::int64_t record_offset(std::int64_t recno) const {
    return layout_.header_length + (recno - 1) * layout_.record_length;
  }

  FileSystem* fs_ = nullptr;
  Clock* clock_ = nullptr;
  std::string path_;
  std::unique_ptr<File> file_;
  DbfLayout layout_;
  std::vector<int> numeric_;  // the numeric fields, in record order
  // The records whose fault record() has handed out: one that leaves the
  // cache and is read again is not told twice.
  std::unordered_set<std::int64_t> faulted_;
  // Records 1 .. disk_count_ are in the file in full; those in use are kept in
  // cache_, most recently used first in lru_. The records after them were
  // appended and are not in the file yet: tail_ holds them in record order,
  // so they never leave memory unwritten.
  std::int64_t disk_count_ = 0;
  std::unordered_map<std::int64_t, Slot> cache_;
  std::list<std::int64_t> lru_;
  std::vector<std::int64_t> dirty_;  // the records of cache_ changed since they were last written
  std::deque<std::string> tail_;
  // What the header on disk counts, as far as a write of it is known to have
  // reached the file. The file is never cut below these records.
  std::int64_t header_count_ = 0;
  // The record after those the last read from the file brought: a read that
  // goes on from there reads ahead, one elsewhere reads its record alone.
  std::int64_t next_read_ = 0;
  bool modified_ = false;
  std::size_t cache_bytes_ = 0;
  std::string blank_;
  Slot unread_;  // what a record that could not be read reads as: blank
};

}  // namespace patmap::platform
