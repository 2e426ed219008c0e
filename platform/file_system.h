// The one door to the disk. Every byte the program reads or writes, and every
// file it creates, renames, erases, tests or lists, goes through a FileSystem:
// the POSIX one in a run, a wrapper that makes chosen calls fail in tests.
//
// Paths are as the program names them (relative to the current folder).
// Reads and writes are raw bytes; nothing is translated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace patmap::platform {

// An open file, read and written at byte offsets.
class File {
 public:
  virtual ~File() = default;
  // Reads up to `n` bytes at `offset` into `buffer`; `*got` is the count
  // read, less than `n` only at the end of the file.
  virtual Status read_at(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) = 0;
  // Writes all of `data` at `offset`. On failure part of it may be written.
  virtual Status write_at(std::int64_t offset, std::string_view data) = 0;
  // Cuts the file to `size` bytes (or extends it with NUL bytes).
  virtual Status truncate(std::int64_t size) = 0;
  // The file's size in bytes.
  virtual Status size(std::int64_t* size) = 0;
  // Whether the file was opened for writing.
  virtual bool writable() const = 0;
  // Makes the bytes written so far durable: once it returns, a power cut
  // leaves them in the file. The file's name is the folder's business (see
  // FileSystem::sync_folder).
  virtual Status sync() = 0;
};

enum class EntryKind {
  kMissing,  // no entry of that name
  kRegular,  // a regular file (also behind a symbolic link)
  kFolder,
  kOther,  // a device, a FIFO, a socket, a link that leads nowhere
};

struct FolderEntry {
  std::string name;
  bool regular = false;  // a regular file itself, not a link to one
  bool folder = false;   // a folder itself, not a link to one
};

// The exclusive lock on the current folder that a run holds from its start
// to its end; released when the handle goes.
class FolderLock {
 public:
  virtual ~FolderLock() = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The POSIX file system of the running process.
  static FileSystem& posix();

  // Opens an existing regular file for reading (a link to one is followed).
  // A folder, a device or a FIFO is not opened: it is never read.
  virtual Status open_read(const std::string& path, std::unique_ptr<File>* file) = 0;
  // Opens an existing regular file for reading and writing; never through a
  // symbolic link.
  virtual Status open_write(const std::string& path, std::unique_ptr<File>* file) = 0;
  // Creates `path` as a new, empty file for reading and writing. Whatever
  // entry had that name (a file, a symbolic link, a FIFO; not a folder) is
  // replaced, never written through: nothing outside the folder, and no file
  // that another name links to, is changed.
  virtual Status create(const std::string& path, std::unique_ptr<File>* file) = 0;
  // Renames `from` to `to`, replacing whatever entry `to` was, in one step.
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  // Removes the entry `path` (a link itself, not what it leads to). Erasing
  // what does not exist succeeds.
  virtual Status erase(const std::string& path) = 0;
  // What the entry `path` is.
  virtual EntryKind kind(const std::string& path) = 0;
  // The entries of the current folder ("." and ".." left out).
  virtual Status list(std::vector<FolderEntry>* entries) = 0;
  // Takes the exclusive lock on the current folder, without waiting, and
  // without creating any file: `*lock` holds it. Fails with EWOULDBLOCK when
  // another process holds it, with another error when the folder cannot be
  // locked at all.
  virtual Status lock_folder(std::unique_ptr<FolderLock>* lock) = 0;
  // Makes the current folder's entries durable: the files created, renamed
  // and erased in it so far are named after a power cut as they are now. A
  // folder that may be written but not read cannot be synced: nothing is done.
  virtual Status sync_folder() = 0;

  // Whether an entry of that name exists, whatever it is.
  bool exists(const std::string& path) { return kind(path) != EntryKind::kMissing; }
};

// Writes `bytes` as the whole new content of `path` so that the file on disk
// is at every moment, power cuts included, either as it was or complete: the
// bytes go to a work file beside it, which commit_work_file() puts in place.
// On failure the work file is removed and `path` is left as it was (but for a
// failed sync of the folder, see commit_work_file).
Status replace_file(FileSystem& fs, const std::string& path, std::string_view bytes);

// As replace_file, with the new content written into the work file by `write`.
Status replace_file_with(FileSystem& fs, const std::string& path, const std::function<Status(File&)>& write);

// The name of the work file that replace_file() writes beside `path`.
std::string work_file_name(const std::string& path);

// Puts the work file `work_path`, whose whole new content has been written
// through `work`, in place of `path`, so that after a power cut `path` holds
// either its old content or the new one in full: the work file is synced,
// renamed to `path`, and the folder synced. When the sync or the rename
// fails, the work file is removed and `path` is left as it was. When only the
// folder's sync fails, `path` already holds the new content, but a power cut
// may still bring the old one back. `work` stays open; the caller closes it.
Status commit_work_file(FileSystem& fs, File& work, const std::string& work_path, const std::string& path);

}  // namespace patmap::platform
