// Byte-level files: raw bytes, no translation. A failed open or create gives
// a handle that every later read and write treats as failed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace patmap::platform {

bool file_exists(const std::string& path);
// Erases `path`; silent when it does not exist.
void erase_file(const std::string& path);

class ByteFile {
 public:
  ByteFile() = default;
  ~ByteFile();
  ByteFile(ByteFile&& other) noexcept;
  ByteFile& operator=(ByteFile&& other) noexcept;
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  static ByteFile open_read(const std::string& path);
  // Creates `path`, or truncates it to empty when it exists.
  static ByteFile create(const std::string& path);

  bool ok() const { return fd_ >= 0; }
  // Reads up to `n` bytes: the count, 0 at the end, -1 on a failed read.
  long read(char* buffer, std::size_t n);
  // Writes all of `data`: the count written, -1 on a failed write.
  long write(std::string_view data);
  void close();

 private:
  explicit ByteFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace patmap::platform
