#include "platform/dbf_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/bytes.h"
#include "platform/dbf_format.h"
#include "platform/text.h"

namespace patmap::platform {

namespace {

std::size_t g_cache_limit = std::size_t{64} << 20;
std::size_t g_cached_total = 0;  // held by the caches of all open tables

// Bytes a cached record costs beyond its text (map node, list node), and an
// appended one (its place in the queue).
constexpr std::size_t kSlotOverhead = 96;
constexpr std::size_t kTailOverhead = 32;
// Records read together on a cache miss, so that a scan costs one read per
// block of records rather than one per record.
constexpr std::int64_t kReadAheadBytes = 32 * 1024;
// Largest batch of consecutive records written with one call.
constexpr std::size_t kWriteBatchBytes = 1 << 20;

// What the write-back works with: the numbers of the records being written
// and the bytes of one write. One for all tables, as they are written one at
// a time; their room is kept from one write-back to the next, so a batch is
// not built in a string that grows anew every time.
struct WriteScratch {
  std::vector<std::int64_t> records;
  std::string batch;  // at most a batch and a record
};
WriteScratch& write_scratch() {
  static WriteScratch scratch;
  return scratch;
}

bool known_type(char t) { return t == 'C' || t == 'N' || t == 'F' || t == 'D' || t == 'L' || t == 'M'; }

std::string trim_record(std::string_view bytes) { return std::string(rtrim_view(bytes)); }

// The date of the last update as the header keeps it: years since 1900,
// month, day.
void put_date(char* out, const Date& date) {
  out[0] = static_cast<char>((date.year - 1900) & 0xFF);
  out[1] = static_cast<char>(date.month);
  out[2] = static_cast<char>(date.day);
}

}  // namespace

bool DbfLayout::has_memo() const {
  return std::any_of(fields.begin(), fields.end(), [](const FieldSpec& f) { return f.type == 'M'; });
}

void set_record_cache_limit(std::size_t bytes) { g_cache_limit = bytes; }
std::size_t record_cache_limit() { return g_cache_limit; }
std::size_t record_cache_total() { return g_cached_total; }

Problem parse_dbf_header(File& file, DbfLayout& layout) {
  using bytes::get_le16;
  using bytes::get_le32;
  layout = DbfLayout{};
  std::int64_t size = 0;
  if (Status s = file.size(&size); !s.ok()) return Problem("the table file cannot be read" + s.in_parentheses());
  char head[dbf::kHeaderSize];
  std::size_t got = 0;
  if (Status s = file.read_at(0, head, dbf::kHeaderSize, &got); !s.ok())
    return Problem("the table file cannot be read" + s.in_parentheses());
  if (size < dbf::kHeaderSize || got != dbf::kHeaderSize)
    return Problem("the table file is truncated: its header is incomplete");
  layout.version = static_cast<std::uint8_t>(head[dbf::kVersionAt]);
  layout.record_count = get_le32(head + dbf::kCountAt);
  layout.header_length = static_cast<int>(get_le16(head + dbf::kHeaderLengthAt));
  layout.record_length = static_cast<int>(get_le16(head + dbf::kRecordLengthAt));
  layout.reserved.assign(head + dbf::kReservedAt, dbf::kReservedSize);
  if (layout.header_length < dbf::header_length(0))
    return Problem("the header length does not match the field descriptors");
  if (size < layout.header_length) return Problem("the table file is truncated: its header is incomplete");
  std::string header(static_cast<std::size_t>(layout.header_length), '\0');
  if (Status s = file.read_at(0, header.data(), header.size(), &got); !s.ok() || got != header.size())
    return Problem("the table file cannot be read" + s.in_parentheses());

  // Descriptors follow one another after the header until the end mark,
  // which must lie inside the header length.
  const Problem no_end_mark("the field descriptors have no end mark (0x0D) within the header length");
  std::size_t pos = dbf::kHeaderSize;
  std::int64_t widths = 0;
  while (pos < header.size() && header[pos] != dbf::kDescriptorsEnd) {
    if (pos + dbf::kDescriptorSize > header.size()) return no_end_mark;
    const char* d = header.data() + pos;
    FieldSpec f;
    std::size_t name_len = 0;
    while (name_len < dbf::kNameRoom && d[dbf::kNameAt + name_len] != '\0') ++name_len;
    f.name = upper(rtrim(std::string_view(d + dbf::kNameAt, name_len)));
    f.type = d[dbf::kTypeAt];
    int width_byte = static_cast<unsigned char>(d[dbf::kWidthAt]);
    int dec_byte = static_cast<unsigned char>(d[dbf::kDecimalsAt]);
    if (!known_type(f.type)) {
      std::string shown = (f.type >= 0x20 && f.type < 0x7F)
                              ? std::string(1, f.type)
                              : "byte " + std::to_string(static_cast<unsigned char>(f.type));
      return Problem("unknown field type " + shown, f.name);
    }
    if (f.type == 'C') {
      // A character field wider than 255 keeps its width's high byte in the decimals byte.
      f.width = width_byte + 256 * dec_byte;
      f.decimals = 0;
    } else {
      f.width = width_byte;
      f.decimals = (f.type == 'N' || f.type == 'F') ? dec_byte : 0;
    }
    if (f.width == 0) return Problem("field of width 0", f.name);
    layout.offsets.push_back(static_cast<int>(1 + widths));
    widths += f.width;
    layout.fields.push_back(std::move(f));
    pos += dbf::kDescriptorSize;
  }
  if (pos >= header.size()) return no_end_mark;
  if (layout.fields.empty()) return Problem("the table has no fields");
  if (1 + widths != layout.record_length) return Problem("the record length does not match the field widths");
  std::int64_t needed = layout.header_length + layout.record_count * static_cast<std::int64_t>(layout.record_length);
  if (needed > size) return Problem("the record count goes beyond the end of the file");
  return {};
}

bool numeric_field_sound(std::string_view bytes) {
  std::size_t i = 0, end = bytes.size();
  while (i < end && bytes[i] == ' ') ++i;
  while (end > i && bytes[end - 1] == ' ') --end;
  if (i == end) return true;
  const std::string_view t = bytes.substr(i, end - i);
  if (t.find_first_not_of('*') == std::string_view::npos) return true;
  auto digit = [&t](std::size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };
  std::size_t k = 0, digits = 0;
  if (t[k] == '+' || t[k] == '-') ++k;
  for (; digit(k); ++k) ++digits;
  if (k < t.size() && t[k] == '.')
    for (++k; digit(k); ++k) ++digits;
  if (digits == 0) return false;
  if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
    ++k;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    if (!digit(k)) return false;
    while (digit(k)) ++k;
  }
  return k == t.size();
}

Problem check_new_fields(const std::vector<FieldSpec>& fields) {
  if (fields.empty()) return Problem("a table needs at least one field");
  std::vector<std::string> seen;
  std::int64_t widths = 0;
  for (const FieldSpec& f : fields) {
    std::string name = upper(f.name);
    if (name.empty()) return Problem("empty field name");
    if (name.size() > dbf::kMaxName) return Problem("field name longer than 10 characters", name);
    if (name.find('\0') != std::string::npos) return Problem("NUL byte in field name", name);
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) return Problem("duplicate field name", name);
    seen.push_back(name);
    if (!known_type(f.type)) return Problem("unknown field type", name);
    int max_width = f.type == 'C' ? dbf::kMaxCharacterWidth : dbf::kMaxWidth;
    if (f.width < 1 || f.width > max_width) return Problem("invalid field width " + std::to_string(f.width), name);
    if (f.decimals < 0 || f.decimals > dbf::kMaxDecimals || (f.decimals > 0 && f.decimals >= f.width))
      return Problem("invalid number of decimals " + std::to_string(f.decimals), name);
    widths += f.width;
  }
  if (1 + widths > dbf::kMaxLength) return Problem("record longer than 65535 bytes");
  if (dbf::header_length(fields.size()) > dbf::kMaxLength) return Problem("too many fields");
  return {};
}

void complete_layout(DbfLayout& layout) {
  layout.offsets.clear();
  int offset = 1;  // after the deletion flag
  for (FieldSpec& f : layout.fields) {
    f.name = upper(f.name);
    if (f.type == 'C' || f.type == 'D' || f.type == 'L' || f.type == 'M') f.decimals = 0;
    layout.offsets.push_back(offset);
    offset += f.width;
  }
  layout.record_length = offset;
  layout.header_length = static_cast<int>(dbf::header_length(layout.fields.size()));
  layout.version = layout.has_memo() ? dbf::kWithMemo : dbf::kPlain;
  layout.reserved.assign(dbf::kReservedSize, '\0');
}

std::string dbf_header_bytes(const DbfLayout& layout, const Date& date) {
  std::string h(static_cast<std::size_t>(layout.header_length), '\0');
  h[dbf::kVersionAt] = static_cast<char>(layout.version);
  put_date(h.data() + dbf::kDateAt, date);
  bytes::put_le32(h.data() + dbf::kCountAt, static_cast<std::uint32_t>(layout.record_count));
  bytes::put_le16(h.data() + dbf::kHeaderLengthAt, static_cast<std::uint32_t>(layout.header_length));
  bytes::put_le16(h.data() + dbf::kRecordLengthAt, static_cast<std::uint32_t>(layout.record_length));
  std::memcpy(h.data() + dbf::kReservedAt, layout.reserved.data(), dbf::kReservedSize);
  std::size_t pos = dbf::kHeaderSize;
  for (const FieldSpec& f : layout.fields) {
    char* d = h.data() + pos;
    std::memcpy(d + dbf::kNameAt, f.name.data(), std::min<std::size_t>(f.name.size(), dbf::kMaxName));
    d[dbf::kTypeAt] = f.type;
    if (f.type == 'C') {
      d[dbf::kWidthAt] = static_cast<char>(f.width & 0xFF);
      d[dbf::kDecimalsAt] = static_cast<char>((f.width >> 8) & 0xFF);
    } else {
      d[dbf::kWidthAt] = static_cast<char>(f.width & 0xFF);
      d[dbf::kDecimalsAt] = static_cast<char>(f.decimals & 0xFF);
    }
    pos += dbf::kDescriptorSize;
  }
  h[pos] = dbf::kDescriptorsEnd;
  return h;
}

// --- DbfFile -----------------------------------------------------------------

void DbfFile::attach(FileSystem& fs, Clock& clock, std::string path, std::unique_ptr<File> file, DbfLayout layout) {
  close();
  fs_ = &fs;
  clock_ = &clock;
  path_ = std::move(path);
  file_ = std::move(file);
  layout_ = std::move(layout);
  for (std::size_t i = 0; i < layout_.fields.size(); ++i)
    if (layout_.fields[i].type == 'N' || layout_.fields[i].type == 'F') numeric_.push_back(static_cast<int>(i));
  disk_count_ = layout_.record_count;
  header_count_ = layout_.record_count;
  modified_ = false;
}

Status DbfFile::make_writable() {
  if (file_ == nullptr) return Status::failure(EBADF);
  if (file_->writable()) return {};
  std::unique_ptr<File> w;
  Status s = fs_->open_write(path_, &w);
  if (s.ok()) file_ = std::move(w);
  return s;
}

DbfFile::Slot& DbfFile::insert(std::int64_t recno, std::string bytes, bool dirty) {
  lru_.push_front(recno);
  Slot& s = cache_[recno];
  s.bytes = std::move(bytes);
  s.dirty = dirty;
  s.unchecked = !dirty;  // a record the engine put here is its own
  if (dirty) dirty_.push_back(recno);
  s.lru = lru_.begin();
  account(static_cast<std::ptrdiff_t>(s.bytes.capacity() + kSlotOverhead));
  return s;
}

DbfFile::Slot& DbfFile::slot(std::int64_t recno, Status* read_status) {
  auto it = cache_.find(recno);
  if (it != cache_.end()) {
    if (lru_.front() != recno) lru_.splice(lru_.begin(), lru_, it->second.lru);
    return it->second;
  }
  // A read that goes on where the last one ended reads ahead, so that a scan
  // costs one read per block of records; a read elsewhere (a seek through an
  // index) brings its record alone.
  const std::int64_t len = layout_.record_length;
  std::int64_t n = recno == next_read_ ? std::max<std::int64_t>(1, kReadAheadBytes / len) : 1;
  n = std::min(n, disk_count_ - recno + 1);
  std::string buffer(static_cast<std::size_t>(n * len), ' ');
  std::size_t got = 0;
  Status s = file_->read_at(record_offset(recno), buffer.data(), buffer.size(), &got);
  if (!s.ok() || got != buffer.size()) {
    if (read_status) *read_status = s.ok() ? Status::failure(EIO, "the file is shorter than its header says") : s;
    // Nothing of a failed read is kept: the record reads blank this time, and
    // no change is ever made to a blank in its place and written back.
    unread_ = Slot{};
    return unread_;
  }
  next_read_ = recno + n;
  // Later records first, so that the record asked for is the most recent.
  for (std::int64_t i = n - 1; i >= 0; --i) {
    if (i > 0 && cache_.count(recno + i)) continue;
    insert(
        recno + i,
        trim_record(std::string_view(buffer).substr(static_cast<std::size_t>(i * len), static_cast<std::size_t>(len))),
        false);
  }
  evict_if_needed(recno);
  return cache_.at(recno);
}

const std::string& DbfFile::record(std::int64_t recno, Status* read_status, int* fault) {
  if (recno < 1 || recno > layout_.record_count) return blank_;  // past the end reads blank
  if (recno > disk_count_) return tail_record(recno);
  Slot& s = slot(recno, read_status);
  if (fault != nullptr && s.unchecked) {
    // Checked once per read from the file, when first asked for: the records
    // read ahead with it are told when the reading reaches them.
    s.unchecked = false;
    const int f = content_fault(s.bytes);
    if (f != kSound && faulted_.insert(recno).second) *fault = f;
  }
  return s.bytes;
}

int DbfFile::content_fault(std::string_view bytes) const {
  // The bytes are stored without their trailing blanks: what lies past them is blank.
  if (!bytes.empty() && bytes[0] != dbf::kLive && bytes[0] != dbf::kDeleted) return kBadFlag;
  for (int i : numeric_) {
    const std::size_t off = static_cast<std::size_t>(layout_.offsets[static_cast<std::size_t>(i)]);
    if (off >= bytes.size()) break;  // this field and those after it are blank
    if (!numeric_field_sound(
            bytes.substr(off, static_cast<std::size_t>(layout_.fields[static_cast<std::size_t>(i)].width))))
      return i;
  }
  return kSound;
}

Status DbfFile::set_bytes(std::int64_t recno, int offset, int width, std::string_view value) {
  if (recno < 1 || recno > layout_.record_count) return {};
  std::string* record;
  if (recno > disk_count_) {
    record = &tail_record(recno);
  } else {
    Status read;
    Slot& s = slot(recno, &read);
    if (!read.ok()) return read;
    if (!s.dirty) dirty_.push_back(recno);
    s.dirty = true;
    record = &s.bytes;
  }
  std::string& b = *record;
  std::size_t before = b.capacity();
  const std::size_t off = static_cast<std::size_t>(offset), w = static_cast<std::size_t>(width);
  if (value.size() > w) value = value.substr(0, w);
  if (b.size() > off + w) {
    // The field lies inside the stored bytes: overwrite it, padded.
    std::memcpy(b.data() + off, value.data(), value.size());
    std::memset(b.data() + off + value.size(), ' ', w - value.size());
  } else {
    // The field reaches the end of the stored bytes: store it trimmed.
    std::string_view v = rtrim_view(value);
    if (b.size() > off) b.resize(off);
    if (!v.empty()) {
      if (b.size() < off) b.resize(off, ' ');
      b.append(v);
    } else {
      b.resize(rtrim_view(b).size());
    }
  }
  modified_ = true;
  account(static_cast<std::ptrdiff_t>(b.capacity()) - static_cast<std::ptrdiff_t>(before));
  evict_if_needed(recno);
  return {};
}

std::int64_t DbfFile::append() {
  std::int64_t recno = ++layout_.record_count;
  if (recno <= disk_count_) {
    // Only after a pack whose lower count could not reach the header: the
    // record takes the place of one that is no longer in the table.
    auto it = cache_.find(recno);
    if (it != cache_.end()) {
      account(-static_cast<std::ptrdiff_t>(it->second.bytes.capacity() + kSlotOverhead));
      lru_.erase(it->second.lru);
      cache_.erase(it);
    }
    insert(recno, std::string(), true);
  } else {
    tail_.emplace_back();
    account(static_cast<std::ptrdiff_t>(tail_.back().capacity() + kTailOverhead));
  }
  modified_ = true;
  evict_if_needed(recno);
  return recno;
}

void DbfFile::account(std::ptrdiff_t delta) {
  cache_bytes_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(cache_bytes_) + delta);
  g_cached_total = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(g_cached_total) + delta);
}

// One budget for the records of all open tables. The table that goes over it
// writes its changed and appended records and gives back its least recently
// used ones, down to a floor of its own so that it still writes in batches.
void DbfFile::evict_if_needed(std::int64_t keep) {
  const std::size_t limit = g_cache_limit, floor = limit / 64;
  if (g_cached_total <= limit || cache_bytes_ <= floor) return;
  // A record that could not be written stays changed, and in memory: the
  // flush writes it again and reports the failure if it lasts.
  (void)write_dirty();
  const std::size_t excess = g_cached_total - limit / 4 * 3;
  const std::size_t target = cache_bytes_ > floor + excess ? cache_bytes_ - excess : floor;
  auto it = lru_.end();
  while (cache_bytes_ > target && it != lru_.begin()) {
    --it;
    std::int64_t r = *it;
    auto c = cache_.find(r);
    if (r == keep || c->second.dirty) continue;  // a record that could not be written stays
    account(-static_cast<std::ptrdiff_t>(c->second.bytes.capacity() + kSlotOverhead));
    cache_.erase(c);
    it = lru_.erase(it);
  }
}

// Writes the changed records in record order, consecutive ones in one call,
// then the appended ones, which go to the file in order without a gap, so
// that disk_count_ always names a prefix of the table. An appended record
// that reached the file leaves memory.
Status DbfFile::write_dirty() {
  const std::size_t len = static_cast<std::size_t>(layout_.record_length);
  Status failure;
  // The changed records, noted as they turned from clean to changed; a
  // record can be noted twice (a slot taken again after a pack), so the
  // numbers are sorted and made unique.
  WriteScratch& scratch = write_scratch();
  std::vector<std::int64_t>& dirty = scratch.records;
  dirty.assign(dirty_.begin(), dirty_.end());
  dirty_.clear();
  std::sort(dirty.begin(), dirty.end());
  dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
  std::string& batch = scratch.batch;
  batch.reserve(std::min(kWriteBatchBytes + len, (dirty.size() + tail_.size()) * len));
  std::size_t i = 0;
  while (i < dirty.size()) {
    std::size_t j = i;
    batch.clear();
    while (j < dirty.size() && (j == i || dirty[j] == dirty[j - 1] + 1) && batch.size() < kWriteBatchBytes) {
      const std::string& b = cache_.at(dirty[j]).bytes;
      batch.append(b);
      batch.append(len - b.size(), ' ');
      ++j;
    }
    Status s = file_->write_at(record_offset(dirty[i]), batch);
    if (s.ok()) {
      for (std::size_t k = i; k < j; ++k) cache_.at(dirty[k]).dirty = false;
    } else {
      if (failure.ok()) failure = s;
      dirty_.insert(dirty_.end(), dirty.begin() + static_cast<std::ptrdiff_t>(i),
                    dirty.begin() + static_cast<std::ptrdiff_t>(j));  // still to be written
    }
    i = j;
  }
  while (!tail_.empty() && failure.ok()) {
    batch.clear();
    std::size_t n = 0;
    std::size_t freed = 0;
    while (n < tail_.size() && batch.size() < kWriteBatchBytes) {
      const std::string& b = tail_[n++];
      batch.append(b);
      batch.append(len - b.size(), ' ');
      freed += b.capacity() + kTailOverhead;
    }
    Status s = file_->write_at(record_offset(disk_count_ + 1), batch);
    if (!s.ok()) {
      failure = s;
      break;
    }
    tail_.erase(tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(n));
    disk_count_ += static_cast<std::int64_t>(n);
    account(-static_cast<std::ptrdiff_t>(freed));
  }
  dirty.clear();
  return failure;
}

// The date and the count lie side by side: one write changes both.
Status DbfFile::write_header(std::int64_t count) {
  static_assert(dbf::kCountAt == dbf::kDateAt + dbf::kDateSize);
  char head[dbf::kDateSize + 4];
  put_date(head, clock_->today());
  bytes::put_le32(head + dbf::kDateSize, static_cast<std::uint32_t>(count));
  Status s = file_->write_at(dbf::kDateAt, std::string_view(head, sizeof head));
  if (s.ok()) header_count_ = count;
  return s;
}

Status DbfFile::pack(Status* read_status) {
  std::vector<std::string> kept;
  for (std::int64_t r = 1; r <= layout_.record_count; ++r) {
    const std::string& b = record(r, read_status);
    // A record that cannot be read must not be lost: nothing is packed.
    if (!read_status->ok()) return {};
    if (b.empty() || b[0] != dbf::kDeleted) kept.push_back(b);
  }
  // The kept records are numbered anew: those that fall on records in the
  // file are changed there, the rest are appended.
  const std::int64_t n = static_cast<std::int64_t>(kept.size());
  Status s;
  if (disk_count_ > n) {
    // Records past the new end must not come back. The header's count goes
    // down, on the disk, before the file is cut, so it never counts what is
    // gone; when the header cannot be written, nothing is cut.
    s = lower_header(n);
    if (s.ok()) s = file_->truncate(record_offset(n + 1));
  }
  const std::int64_t in_file = s.ok() ? std::min(disk_count_, n) : disk_count_;
  cache_.clear();
  lru_.clear();
  dirty_.clear();
  tail_.clear();
  account(-static_cast<std::ptrdiff_t>(cache_bytes_));
  disk_count_ = in_file;
  layout_.record_count = n;
  faulted_.clear();  // the records are numbered anew
  for (std::int64_t r = 1; r <= n; ++r) {
    std::string& b = kept[static_cast<std::size_t>(r - 1)];
    if (r <= disk_count_) {
      insert(r, std::move(b), true);
    } else {
      account(static_cast<std::ptrdiff_t>(b.capacity() + kTailOverhead));
      tail_.push_back(std::move(b));
    }
  }
  // When the header could not be lowered, the records past the new end stay
  // in the file (disk_count_ above the count) until a flush can lower it.
  modified_ = true;
  next_read_ = 0;
  evict_if_needed(0);
  return s;
}

Status DbfFile::flush() {
  if (!modified_ || file_ == nullptr) return {};
  Status failure = write_dirty();
  auto note = [&failure](const Status& s) {
    if (failure.ok()) failure = s;
  };
  // The header counts only what is in the file in full.
  const std::int64_t shown = std::min(layout_.record_count, disk_count_);
  // A count that goes down reaches the disk before the file is cut; while the
  // header still counts more, the file keeps those records.
  if (shown < header_count_) note(lower_header(shown));
  const std::int64_t kept = std::max(shown, header_count_);
  const std::int64_t end = record_offset(kept + 1);
  // The end byte follows the records; where even that byte finds no room, the
  // file ends with the records, which readers accept as well.
  Status s = file_->write_at(end, std::string_view(&dbf::kFileEnd, 1));
  note(s);
  const std::int64_t wanted = s.ok() ? end + 1 : end;
  std::int64_t size = -1;
  if (file_->size(&size).ok() && size != wanted) note(file_->truncate(wanted));
  // The records reach the disk before a header that counts them: a power cut
  // in between leaves the old count. Without that sync the header may count
  // more than the disk holds.
  Status synced = file_->sync();
  note(synced);
  const std::int64_t counted = synced.ok() ? shown : std::min(shown, header_count_);
  if (counted != header_count_ || failure.ok()) {
    s = write_header(counted);
    if (s.ok()) s = file_->sync();
    note(s);
  }
  if (failure.ok()) modified_ = false;
  return failure;
}

// Writes a lower count and makes it durable; until then the file keeps the
// records the header on the disk may still count.
Status DbfFile::lower_header(std::int64_t count) {
  const std::int64_t before = header_count_;
  Status s = write_header(count);
  if (s.ok()) s = file_->sync();
  if (!s.ok()) header_count_ = std::max(before, header_count_);
  return s;
}

void DbfFile::close() {
  file_.reset();
  cache_.clear();
  lru_.clear();
  dirty_.clear();
  tail_.clear();
  account(-static_cast<std::ptrdiff_t>(cache_bytes_));
  disk_count_ = 0;
  header_count_ = 0;
  next_read_ = 0;
  modified_ = false;
  layout_ = DbfLayout{};
  numeric_.clear();
  faulted_.clear();
  path_.clear();
}

}  // namespace patmap::platform
