// A FileSystem held in memory, for unit tests: the table engine and the
// phases run on it as on the disk, with no temporary folder and without
// changing the process's current folder.
//
// It keeps the POSIX file system's contract call for call (its own test runs
// one table of cases on both): create() and rename() replace what had the
// name, erase() of what is missing succeeds, a folder is never opened, and a
// file stays readable through a handle opened before its name went. It holds
// one current folder of regular files (a name may be a hard link to another's
// file), folders as mere entries, and entries that are neither (a FIFO, a
// device). A path is a name in that folder: one with a '/' in it leads
// nowhere (it is missing, and what would make it fails as in a missing
// folder). Syncs do nothing; the folder lock is taken as a process takes it,
// one holder at a time.
//
// The fault-injecting file system wraps it as it wraps the POSIX one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace patmap::testing {

class MemoryFileSystem : public platform::FileSystem {
 public:
  MemoryFileSystem();
  ~MemoryFileSystem() override;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  // --- for the tests: the folder set up and looked at directly ---

  // The whole regular file `name` as bytes; "" when there is none.
  std::string read(const std::string& name) const;
  // Makes `name` hold exactly `bytes`: a regular file keeps its identity (its
  // other names see the change), any other entry is replaced by a new file.
  void write(const std::string& name, std::string_view bytes);
  // Makes `name` a folder (an empty one: nothing is kept inside it).
  void make_folder(const std::string& name);
  // Makes `name` an entry that is neither a file nor a folder, as a FIFO.
  void make_special(const std::string& name);
  // Gives the regular file `existing` the second name `name` (a hard link).
  void link(const std::string& existing, const std::string& name);
  // Makes the regular file `name` one the user may not write: opening it for
  // writing fails with EACCES, as it does for anyone but root. Its name may
  // still be replaced or erased, as the folder's permissions allow that.
  void set_read_only(const std::string& name);
  // A number that changes whenever the file `name` is written, cut or
  // replaced: the same number later means it was left alone. 0 when `name`
  // is no regular file.
  std::uint64_t modified(const std::string& name) const;

  // --- the FileSystem ---

  platform::Status open_read(const std::string& path, std::unique_ptr<platform::File>* file) override;
  platform::Status open_write(const std::string& path, std::unique_ptr<platform::File>* file) override;
  platform::Status create(const std::string& path, std::unique_ptr<platform::File>* file) override;
  platform::Status rename(const std::string& from, const std::string& to) override;
  platform::Status erase(const std::string& path) override;
  platform::EntryKind kind(const std::string& path) override;
  platform::Status list(std::vector<platform::FolderEntry>* entries) override;
  platform::Status lock_folder(std::unique_ptr<platform::FolderLock>* lock) override;
  platform::Status sync_folder() override { return {}; }

  // A file's bytes, shared by its names and by the handles open on it.
  struct Contents;

 private:
  enum class Type { kRegular, kFolder, kSpecial };
  struct Entry {
    Type type = Type::kRegular;
    std::shared_ptr<Contents> contents;  // a regular file's
  };

  // The entry `path` names, or nullptr.
  const Entry* find(const std::string& path) const;

  std::map<std::string, Entry> entries_;
  std::shared_ptr<bool> locked_;  // shared with the lock's handle, which may outlive this
};

}  // namespace patmap::testing
