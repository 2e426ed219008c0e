/*
 * Wraps one POSIX file descriptor for reading and writing at given offsets, with no shared file
 * position. `open_read` gives a read-only file and rejects folders; `open_write` and `create` set
 * `writable_`, which `write_at` and `truncate` require. Failures come back as -1 or false, with
 * `errno` left as the system call set it. A move hands the descriptor over, and the destructor
 * closes whatever is still held.
 */
#include "platform/random_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace patmap::platform {

RandomFile::~RandomFile() { close(); }

// The moved-from object keeps -1, so its destructor closes nothing.
RandomFile::RandomFile(RandomFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), writable_(std::exchange(other.writable_, false)) {}

RandomFile& RandomFile::operator=(RandomFile&& other) noexcept {
  if (this != &other) {
    // The held descriptor is closed before taking the other's so it is not leaked; the self check
    // keeps a self-move from closing its own descriptor.
    close();
    fd_ = std::exchange(other.fd_, -1);
    writable_ = std::exchange(other.writable_, false);
  }
  return *this;
}

RandomFile RandomFile::open_read(const std::string& path) {
  RandomFile f;
  f.fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (f.ok()) {
    struct stat st {};
    // A folder opens for reading but is no table.
    if (::fstat(f.fd_, &st) != 0 || S_ISDIR(st.st_mode)) f.close();
  }
  return f;
}

RandomFile RandomFile::open_write(const std::string& path) {
  RandomFile f;
  f.fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  f.writable_ = f.ok();
  return f;
}

RandomFile RandomFile::create(const std::string& path) {
  RandomFile f;
  // An existing file is cut to zero bytes.
  f.fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  f.writable_ = f.ok();
  return f;
}

std::int64_t RandomFile::size() const {
  if (!ok()) return -1;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

std::int64_t RandomFile::read_at(std::int64_t offset, char* buffer, std::size_t n) const {
  if (!ok() || offset < 0) return -1;
  std::size_t done = 0;
  // `pread` may return fewer bytes than asked, so it is called again until `n` bytes arrive or it
  // returns 0 at end of file. With 10 bytes left and n = 4096, the result is 10.
  while (done < n) {
    ssize_t got = ::pread(fd_, buffer + done, n - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

bool RandomFile::write_at(std::int64_t offset, std::string_view data) {
  if (!ok() || !writable_ || offset < 0) return false;
  std::size_t done = 0;
  while (done < data.size()) {
    // Partial writes are continued from where they stopped; EINTR retries the same call.
    ssize_t put = ::pwrite(fd_, data.data() + done, data.size() - done,
                           static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool RandomFile::truncate(std::int64_t size) {
  if (!ok() || !writable_) return false;
  return ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

void RandomFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  writable_ = false;
}

// Unlike `open_read`, this is true for a folder as well.
bool path_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace patmap::platform
