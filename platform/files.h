// Byte-level files read and written in sequence: raw bytes, no translation.
// A failed open or create gives a handle that every later read and write
// treats as failed; status() says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/file_system.h"

namespace patmap::platform {

class ByteFile {
 public:
  ByteFile() = default;
  ByteFile(ByteFile&&) noexcept = default;
  ByteFile& operator=(ByteFile&&) noexcept = default;
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  // Opens an existing regular file for reading.
  static ByteFile open_read(FileSystem& fs, const std::string& path);
  // Creates `path`, or truncates it when it exists (a link of that name is
  // replaced, never followed).
  static ByteFile create(FileSystem& fs, const std::string& path);

  bool ok() const { return file_ != nullptr; }
  const Status& status() const { return status_; }
  // Reads up to `n` bytes: the count, 0 at the end, -1 on a failed read. Only
  // the end of the file makes the count short.
  long read(char* buffer, std::size_t n);
  // Writes all of `data`: the count written, -1 on a failed write.
  long write(std::string_view data);
  void close() { file_.reset(); }

 private:
  std::unique_ptr<File> file_;
  std::int64_t offset_ = 0;
  Status status_;
};

// Writes a file from its start in large pieces: bytes are gathered and go out
// once a piece is full, and the rest when the writer finishes. After a failed
// write the following bytes are dropped; status() keeps the first failure.
class BufferedWriter {
 public:
  explicit BufferedWriter(std::unique_ptr<File> file, std::size_t piece = std::size_t{1} << 20)
      : owned_(std::move(file)), file_(owned_.get()), piece_(piece) {}
  // Writes into `file`, which stays the caller's, from `offset` on.
  BufferedWriter(File& file, std::int64_t offset, std::size_t piece = std::size_t{1} << 20)
      : file_(&file), piece_(piece), offset_(offset) {}
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  bool is_open() const { return file_ != nullptr; }
  void append(std::string_view bytes) {
    pending_.append(bytes);
    if (pending_.size() >= piece_) write_out();
  }
  void append(char byte) {
    pending_.push_back(byte);
    if (pending_.size() >= piece_) write_out();
  }
  // Writes what is pending and closes the file (a file of its own); the
  // first failure, if any.
  Status finish();
  const Status& status() const { return status_; }

 private:
  void write_out();

  std::unique_ptr<File> owned_;
  File* file_;
  std::size_t piece_;
  std::string pending_;
  std::int64_t offset_ = 0;
  Status status_;
};

// Erases `path` (a file that is not there is no failure); a failure is the
// platform's error, with the system's reason and the file as its source.
void erase_file(FileSystem& fs, ErrorHandler& errors, const std::string& path);

// A file the run writes anew from its start, such as an output or a work text
// file. It is made whole under its work name (work_file_name) and put over its
// own name only when finished (commit_work_file: synced, renamed, the folder
// synced), so the name holds either what it held before or the whole new file,
// also after a power cut, and a file that another name links to is never
// written. A NewFile that is not finished (the run stopped) is removed.
//
// Every failure is the platform's error, with the system's reason and the file
// as its source: the create, the first write that fails (as soon as it does;
// the bytes after it are dropped), and the finish. After Ignore the file is
// finished with what could be written.
class NewFile {
 public:
  // Creates the work file of `path`. When it cannot be created, reports
  // `message` with `subject` (the path when empty) and the system's reason.
  NewFile(FileSystem& fs, ErrorHandler& errors, std::string path,
          std::string_view message = "the file cannot be created", std::string subject = "");
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  const std::string& path() const { return path_; }
  // Whether the work file was created and is not finished yet.
  bool is_open() const { return out_ != nullptr; }
  void append(std::string_view bytes) {
    if (out_ == nullptr) return;
    out_->append(bytes);
    if (!out_->status().ok()) tell_write_failure();
  }
  void append(char byte) {
    if (out_ == nullptr) return;
    out_->append(byte);
    if (!out_->status().ok()) tell_write_failure();
  }
  // Writes what is pending and puts the file in place under its name.
  void finish();

 private:
  void tell_write_failure();
  void report(const Status& s);

  FileSystem& fs_;
  ErrorHandler& errors_;
  std::string path_;
  std::string work_;
  std::unique_ptr<File> file_;           // the work file
  std::unique_ptr<BufferedWriter> out_;  // into file_; null once finished or when it could not be created
  bool told_ = false;                    // a failure of this file was reported
};

}  // namespace patmap::platform
