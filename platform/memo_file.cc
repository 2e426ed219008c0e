#include "platform/memo_file.h"

#include <algorithm>

namespace patmap::platform {

namespace {

std::string header_bytes(std::int64_t next_free) {
  std::string h(4, '\0');
  auto v = static_cast<std::uint32_t>(next_free);
  for (int i = 0; i < 4; ++i) h[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return h;
}

}  // namespace

bool MemoFile::create(const std::string& path) {
  RandomFile f = RandomFile::create(path);
  return f.ok() && f.write_at(0, header_bytes(1));
}

bool MemoFile::open(const std::string& path) {
  close();
  path_ = path;
  file_ = RandomFile::open_read(path);
  return file_.ok();
}

void MemoFile::close() {
  file_.close();
  loaded_ = false;
  header_dirty_ = false;
  next_free_ = 1;
}

MemoFile::ReadResult MemoFile::read(std::int64_t block, std::string& text) const {
  text.clear();
  std::int64_t size = file_.size();
  if (size < 0) return ReadResult::kReadError;
  if (block < 1 || block > (size - 1) / kBlock) return ReadResult::kPastEnd;
  std::int64_t offset = block * kBlock;
  char buffer[4096];
  while (offset < size) {
    std::int64_t got = file_.read_at(offset, buffer, sizeof buffer);
    if (got < 0) return ReadResult::kReadError;
    if (got == 0) break;
    const char* end = std::find(buffer, buffer + got, '\x1A');
    text.append(buffer, static_cast<std::size_t>(end - buffer));
    if (end != buffer + got) break;
    offset += got;
  }
  return ReadResult::kOk;
}

bool MemoFile::load_next_free() {
  if (loaded_) return true;
  char h[4] = {0, 0, 0, 0};
  std::int64_t got = file_.read_at(0, h, 4);
  if (got < 0) return false;
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(h[i])) << (8 * i);
  next_free_ = v == 0 ? 1 : v;  // a header holding 0 counts as 1
  // In a sound file the header names the first block past the last text. A
  // damaged header is not followed: one naming a block inside the stored
  // texts would overwrite them, one far past the end would make a huge file.
  std::int64_t size = file_.size();
  std::int64_t end_block = std::max<std::int64_t>(1, (size + kBlock - 1) / kBlock);
  if (next_free_ != end_block) {
    next_free_ = end_block;
    header_dirty_ = true;
  }
  loaded_ = true;
  return true;
}

std::int64_t MemoFile::append(std::string_view text) {
  if (!file_.ok()) return 0;
  if (!file_.writable()) {
    RandomFile w = RandomFile::open_write(path_);
    if (!w.ok()) return 0;
    file_ = std::move(w);
  }
  if (!load_next_free()) return 0;
  std::int64_t block = next_free_;
  std::string bytes(text);
  bytes.push_back('\x1A');
  if (!file_.write_at(block * kBlock, bytes)) return 0;
  next_free_ = block + static_cast<std::int64_t>(text.size()) / kBlock + 1;
  header_dirty_ = true;
  return block;
}

bool MemoFile::flush() {
  if (!header_dirty_) return true;
  if (!file_.write_at(0, header_bytes(next_free_))) return false;
  header_dirty_ = false;
  return true;
}

}  // namespace patmap::platform
