#include "platform/files.h"

namespace patmap::platform {

ByteFile ByteFile::open_read(FileSystem& fs, const std::string& path) {
  ByteFile f;
  f.status_ = fs.open_read(path, &f.file_);
  if (!f.status_.ok()) f.file_.reset();
  return f;
}

ByteFile ByteFile::create(FileSystem& fs, const std::string& path) {
  ByteFile f;
  f.status_ = fs.create(path, &f.file_);
  if (!f.status_.ok()) f.file_.reset();
  return f;
}

long ByteFile::read(char* buffer, std::size_t n) {
  if (!file_) return -1;
  std::size_t got = 0;
  Status s = file_->read_at(offset_, buffer, n, &got);
  offset_ += static_cast<std::int64_t>(got);
  if (!s.ok()) {
    status_ = s;
    return got > 0 ? static_cast<long>(got) : -1;
  }
  return static_cast<long>(got);
}

long ByteFile::write(std::string_view data) {
  if (!file_) return -1;
  Status s = file_->write_at(offset_, data);
  if (!s.ok()) {
    status_ = s;
    return -1;
  }
  offset_ += static_cast<std::int64_t>(data.size());
  return static_cast<long>(data.size());
}

void BufferedWriter::write_out() {
  if (file_ != nullptr && status_.ok() && !pending_.empty()) {
    status_ = file_->write_at(offset_, pending_);
    offset_ += static_cast<std::int64_t>(pending_.size());
  }
  pending_.clear();
}

Status BufferedWriter::finish() {
  write_out();
  file_ = nullptr;
  owned_.reset();
  return status_;
}

}  // namespace patmap::platform
