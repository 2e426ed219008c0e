#include "platform/memo_file.h"

#include <algorithm>
#include <cerrno>

#include "platform/bytes.h"

namespace patmap::platform {

namespace {

std::string header_bytes(std::int64_t next_free) {
  std::string h(4, '\0');
  bytes::put_le32(h.data(), static_cast<std::uint32_t>(next_free));
  return h;
}

}  // namespace

std::string MemoFile::empty_file() { return header_bytes(1); }

Status MemoFile::open(FileSystem& fs, const std::string& path) {
  close();
  fs_ = &fs;
  path_ = path;
  Status s = fs.open_read(path, &file_);
  if (!s.ok()) file_.reset();
  return s;
}

void MemoFile::close() {
  file_.reset();
  loaded_ = false;
  next_free_ = 1;
  unsynced_ = false;
}

Status MemoFile::sync() {
  if (!file_ || !unsynced_) return {};
  Status s = file_->sync();
  if (s.ok()) unsynced_ = false;
  return s;
}

MemoFile::ReadResult MemoFile::read(std::int64_t block, std::string& text) const {
  text.clear();
  std::int64_t size = 0;
  if (!file_->size(&size).ok()) return ReadResult::kReadError;
  if (block < 1 || block > (size - 1) / kBlock) return ReadResult::kPastEnd;
  std::int64_t offset = block * kBlock;
  char buffer[4096];
  while (offset < size) {
    std::size_t got = 0;
    if (!file_->read_at(offset, buffer, sizeof buffer, &got).ok()) return ReadResult::kReadError;
    if (got == 0) break;
    const char* end = std::find(buffer, buffer + got, '\x1A');
    text.append(buffer, static_cast<std::size_t>(end - buffer));
    if (end != buffer + got) break;
    offset += static_cast<std::int64_t>(got);
  }
  return ReadResult::kOk;
}

Status MemoFile::load_next_free() {
  if (loaded_) return {};
  // In a sound file the header names the first block past the last text, and
  // that is where the file ends. The header itself is not followed: a damaged
  // one naming a block inside the stored texts would overwrite them, one far
  // past the end would make a huge file.
  std::int64_t size = 0;
  if (Status s = file_->size(&size); !s.ok()) return s;
  next_free_ = std::max<std::int64_t>(1, (size + kBlock - 1) / kBlock);
  loaded_ = true;
  return {};
}

std::int64_t MemoFile::append(std::string_view text, Status* failure) {
  auto fail = [&](Status s) {
    if (failure) *failure = std::move(s);
    return std::int64_t{0};
  };
  if (!file_) return fail(Status::failure(EBADF));
  if (!file_->writable()) {
    std::unique_ptr<File> w;
    if (Status s = fs_->open_write(path_, &w); !s.ok()) return fail(s);
    file_ = std::move(w);
  }
  if (Status s = load_next_free(); !s.ok()) return fail(s);
  const std::int64_t block = next_free_;
  const std::int64_t after = block + static_cast<std::int64_t>(text.size()) / kBlock + 1;
  // The header first: at no moment may it name a block that holds a text.
  unsynced_ = true;
  if (Status s = file_->write_at(0, header_bytes(after)); !s.ok()) return fail(s);
  std::string bytes(text);
  bytes.push_back('\x1A');
  if (Status s = file_->write_at(block * kBlock, bytes); !s.ok()) {
    // Nothing of the text counts: the file ends where it ended, and the
    // header names that end again (rewriting 4 bytes in place needs no room).
    // Either may fail as well: the header then names blocks past the text,
    // which wastes them but names none that holds a text. The failure told
    // is the text's.
    (void)file_->truncate(block * kBlock);
    (void)file_->write_at(0, header_bytes(block));
    return fail(s);
  }
  next_free_ = after;
  return block;
}

}  // namespace patmap::platform
