// A file read and written at byte offsets: the table engine's one door to the
// operating system. Internal to the table engine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace patmap::platform {

class RandomFile {
 public:
  RandomFile() = default;
  ~RandomFile();
  RandomFile(RandomFile&& other) noexcept;
  RandomFile& operator=(RandomFile&& other) noexcept;
  RandomFile(const RandomFile&) = delete;
  RandomFile& operator=(const RandomFile&) = delete;

  // Opens an existing file for reading only; !ok() when it cannot be opened.
  static RandomFile open_read(const std::string& path);
  // Opens an existing file for reading and writing.
  static RandomFile open_write(const std::string& path);
  // Creates the file, or truncates it when it exists, for reading and writing.
  static RandomFile create(const std::string& path);

  bool ok() const { return fd_ >= 0; }
  bool writable() const { return writable_; }
  // The file's size in bytes; -1 when it cannot be told.
  std::int64_t size() const;
  // Reads up to `n` bytes at `offset`, retrying short reads; the count read
  // (less than `n` only at the end of the file), -1 on failure.
  std::int64_t read_at(std::int64_t offset, char* buffer, std::size_t n) const;
  // Writes all of `data` at `offset`; false on failure.
  bool write_at(std::int64_t offset, std::string_view data);
  bool truncate(std::int64_t size);
  void close();

 private:
  int fd_ = -1;
  bool writable_ = false;
};

// Whether a regular file (or anything that can be opened) exists at `path`.
bool path_exists(const std::string& path);

}  // namespace patmap::platform
