// The POSIX file system: the program's files in the current folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_system.h"

namespace patmap::platform {

Status Status::from_errno() { return failure(errno); }

std::string Status::reason() const {
  if (ok()) return {};
  if (!detail_.empty()) return detail_;
  return code_ > 0 ? std::string(std::strerror(code_)) : std::string("unknown error");
}

namespace {

class PosixFile : public File {
 public:
  PosixFile(int fd, bool writable) : fd_(fd), writable_(writable) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  Status read_at(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) override {
    *got = 0;
    if (offset < 0) return Status::failure(EINVAL);
    while (*got < n) {
      ssize_t r = ::pread(fd_, buffer + *got, n - *got, static_cast<off_t>(offset + static_cast<std::int64_t>(*got)));
      if (r < 0) {
        if (errno == EINTR) continue;  // a signal without restart must not cut a read short
        return Status::from_errno();
      }
      if (r == 0) break;
      *got += static_cast<std::size_t>(r);
    }
    return {};
  }

  Status write_at(std::int64_t offset, std::string_view data) override {
    if (!writable_) return Status::failure(EBADF);
    if (offset < 0) return Status::failure(EINVAL);
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t w = ::pwrite(fd_, data.data() + done, data.size() - done,
                           static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
      if (w < 0) {
        if (errno == EINTR) continue;
        return Status::from_errno();
      }
      done += static_cast<std::size_t>(w);
    }
    return {};
  }

  Status truncate(std::int64_t size) override {
    if (!writable_) return Status::failure(EBADF);
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      if (errno != EINTR) return Status::from_errno();
    }
    return {};
  }

  Status size(std::int64_t* size) override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return Status::from_errno();
    *size = static_cast<std::int64_t>(st.st_size);
    return {};
  }

  bool writable() const override { return writable_; }

  // The data and the size: all a later read needs. The rest of the inode
  // (times) may lag, which costs a reader nothing.
  Status sync() override {
    while (::fdatasync(fd_) != 0) {
      if (errno != EINTR) return Status::from_errno();
    }
    return {};
  }

 private:
  int fd_;
  bool writable_;
};

class PosixFolderLock : public FolderLock {
 public:
  explicit PosixFolderLock(int fd) : fd_(fd) {}
  ~PosixFolderLock() override { ::close(fd_); }  // closing the folder releases the lock
  PosixFolderLock(const PosixFolderLock&) = delete;
  PosixFolderLock& operator=(const PosixFolderLock&) = delete;

 private:
  int fd_;
};

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

class PosixFileSystem : public FileSystem {
 public:
  Status open_read(const std::string& path, std::unique_ptr<File>* file) override {
    // Without blocking: a FIFO must not hold the run up before it is turned away.
    int fd = open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Status::from_errno();
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      Status s = Status::from_errno();
      ::close(fd);
      return s;
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      if (S_ISDIR(st.st_mode)) return Status::failure(EISDIR, "is a folder");
      return Status::failure(EINVAL, "not a regular file");
    }
    // O_NONBLOCK stays: it changes nothing for a regular file.
    *file = std::make_unique<PosixFile>(fd, false);
    return {};
  }

  Status open_write(const std::string& path, std::unique_ptr<File>* file) override {
    int fd = open_retrying(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno == ELOOP ? Status::failure(ELOOP, "is a symbolic link") : Status::from_errno();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return Status::failure(EINVAL, "not a regular file");
    }
    *file = std::make_unique<PosixFile>(fd, true);
    return {};
  }

  Status create(const std::string& path, std::unique_ptr<File>* file) override {
    for (int attempt = 0; attempt < 3; ++attempt) {
      // Whatever stands under that name (a file, a link, a FIFO, a device) is
      // replaced by a new file, never written through: a file that another
      // name links to elsewhere stays as it is.
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Status::failure(EISDIR);
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Status::from_errno();
      }
      int fd = open_retrying(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
      if (fd >= 0) {
        *file = std::make_unique<PosixFile>(fd, true);
        return {};
      }
      if (errno != EEXIST) return Status::from_errno();  // an entry appeared in between: once more
    }
    return Status::failure(EEXIST);
  }

  Status rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return Status::from_errno();
    return {};
  }

  Status erase(const std::string& path) override {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Status::from_errno();
    return {};
  }

  EntryKind kind(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      if (S_ISREG(st.st_mode)) return EntryKind::kRegular;
      if (S_ISDIR(st.st_mode)) return EntryKind::kFolder;
      return EntryKind::kOther;
    }
    if (::lstat(path.c_str(), &st) == 0) return EntryKind::kOther;  // a link that leads nowhere
    return EntryKind::kMissing;
  }

  Status list(std::vector<FolderEntry>* entries) override {
    entries->clear();
    DIR* dir = ::opendir(".");
    if (dir == nullptr) return Status::from_errno();
    while (const dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      bool regular = entry->d_type == DT_REG;
      bool folder = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN) {
        struct stat st {};
        const bool known = ::lstat(entry->d_name, &st) == 0;
        regular = known && S_ISREG(st.st_mode);
        folder = known && S_ISDIR(st.st_mode);
      }
      entries->push_back({std::move(name), regular, folder});
    }
    ::closedir(dir);
    return {};
  }

  Status lock_folder(std::unique_ptr<FolderLock>* lock) override {
    // The folder itself is locked, so no lock file appears among the user's.
    int fd = open_retrying(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Status::from_errno();
    int r;
    do {
      r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      Status s = Status::from_errno();
      ::close(fd);
      return s;
    }
    *lock = std::make_unique<PosixFolderLock>(fd);
    return {};
  }

  Status sync_folder() override {
    int fd = open_retrying(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder the run may write in but not read cannot be opened to sync
    // it: its entries are as durable as the file system makes them anyway.
    if (fd < 0) return errno == EACCES ? Status() : Status::from_errno();
    Status s;
    while (::fsync(fd) != 0) {
      if (errno != EINTR) {
        s = Status::from_errno();
        break;
      }
    }
    ::close(fd);
    return s;
  }
};

}  // namespace

FileSystem& FileSystem::posix() {
  static PosixFileSystem fs;
  return fs;
}

std::string work_file_name(const std::string& path) { return path + ".tmp"; }

Status replace_file(FileSystem& fs, const std::string& path, std::string_view bytes) {
  return replace_file_with(fs, path, [bytes](File& file) { return file.write_at(0, bytes); });
}

Status replace_file_with(FileSystem& fs, const std::string& path, const std::function<Status(File&)>& write) {
  const std::string work = work_file_name(path);
  std::unique_ptr<File> file;
  Status s = fs.create(work, &file);
  if (s.ok()) s = write(*file);
  if (s.ok()) return commit_work_file(fs, *file, work, path);
  file.reset();
  // The failure told is the write's; a work file left behind is removed when
  // the next run starts.
  (void)fs.erase(work);
  return s;
}

Status commit_work_file(FileSystem& fs, File& work, const std::string& work_path, const std::string& path) {
  // Without the sync the rename could reach the disk before the bytes, and a
  // power cut would leave `path` empty or short.
  Status s = work.sync();
  if (s.ok()) s = fs.rename(work_path, path);
  if (!s.ok()) {
    (void)fs.erase(work_path);  // as in replace_file_with: the next run removes what stays
    return s;
  }
  return fs.sync_folder();
}

}  // namespace patmap::platform
