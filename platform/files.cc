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

void erase_file(FileSystem& fs, ErrorHandler& errors, const std::string& path) {
  if (Status s = fs.erase(path); !s.ok()) errors.report({"the file cannot be erased", path + s.in_parentheses(), path});
}

NewFile::NewFile(FileSystem& fs, ErrorHandler& errors, std::string path, std::string_view message, std::string subject)
    : fs_(fs), errors_(errors), path_(std::move(path)), work_(work_file_name(path_)) {
  std::unique_ptr<File> file;
  if (Status s = fs_.create(work_, &file); !s.ok()) {
    told_ = true;
    errors_.report({std::string(message), (subject.empty() ? path_ : subject) + s.in_parentheses(), path_});
    return;
  }
  file_ = std::move(file);
  out_ = std::make_unique<BufferedWriter>(*file_, 0, std::size_t{64} << 10);
}

NewFile::~NewFile() {
  if (out_ == nullptr) return;
  out_.reset();
  file_.reset();
  // The run is stopping: there is no one to tell, and the next run removes a
  // work file that stays.
  (void)fs_.erase(work_);
}

void NewFile::report(const Status& s) {
  told_ = true;
  errors_.report({"the file cannot be written", path_ + s.in_parentheses(), path_});
}

void NewFile::tell_write_failure() {
  if (!told_) report(out_->status());
}

void NewFile::finish() {
  if (out_ == nullptr) return;
  // A write that failed was reported when it failed, and answered Ignore:
  // what could be written goes in place.
  const bool failed_before = !out_->status().ok();
  Status s = out_->finish();
  out_.reset();
  if (failed_before) s = Status();
  // Synced, renamed into place, and the folder synced; on failure the work
  // file is gone and the name keeps what it held.
  if (s.ok()) s = commit_work_file(fs_, *file_, work_, path_);
  file_.reset();
  if (s.ok()) return;
  (void)fs_.erase(work_);  // the failure told is the commit's; the next run removes what stays
  report(s);
}

}  // namespace patmap::platform
