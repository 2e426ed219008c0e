#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace patmap::platform {

bool file_exists(const std::string& path) {
  struct stat st {};
  // A folder of that name is not a file the program could read or write.
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void erase_file(const std::string& path) { ::unlink(path.c_str()); }

ByteFile::~ByteFile() { close(); }

ByteFile::ByteFile(ByteFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

ByteFile ByteFile::open_read(const std::string& path) {
  return ByteFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

ByteFile ByteFile::create(const std::string& path) {
  return ByteFile(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

long ByteFile::read(char* buffer, std::size_t n) {
  if (fd_ < 0) return -1;
  // Fill the whole request: a short count means the end of the file, and
  // Ctrl-C (a signal without restart) must not cut a block short.
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd_, buffer + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return got > 0 ? static_cast<long>(got) : -1;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<long>(got);
}

long ByteFile::write(std::string_view data) {
  if (fd_ < 0) return -1;
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t w = ::write(fd_, data.data() + done, data.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += static_cast<std::size_t>(w);
  }
  return static_cast<long>(done);
}

void ByteFile::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace patmap::platform
