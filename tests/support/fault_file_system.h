// A FileSystem for tests that makes chosen calls fail: the Nth call of a kind
// (the 3rd write, say) fails with a given error, or every call of that kind
// from the Nth on, as a disk that is full stays full. Everything else goes to
// the file system it wraps.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace patmap::testing {

enum class FsCall { kOpen, kCreate, kRead, kWrite, kTruncate, kRename, kErase, kExists, kList, kCount };

const char* fs_call_name(FsCall call);

class FaultInjectingFileSystem : public platform::FileSystem {
 public:
  explicit FaultInjectingFileSystem(platform::FileSystem& base) : base_(base) {}

  // The `n`th call of `call` (counted from 1) fails with `error`; with
  // `sticky`, so does every later one.
  void fail(FsCall call, long n, int error, bool sticky = false);
  // Every call of `call` on the file `path` fails with `error`.
  void fail_on(const std::string& path, FsCall call, int error);
  // How often `call` was made, and how many calls were made to fail.
  long calls(FsCall call) const { return counts_[static_cast<std::size_t>(call)]; }
  long failures() const { return failures_; }

  platform::Status open_read(const std::string& path, std::unique_ptr<platform::File>* file) override;
  platform::Status open_write(const std::string& path, std::unique_ptr<platform::File>* file) override;
  platform::Status create(const std::string& path, std::unique_ptr<platform::File>* file) override;
  platform::Status rename(const std::string& from, const std::string& to) override;
  platform::Status erase(const std::string& path) override;
  platform::EntryKind kind(const std::string& path) override;
  platform::Status list(std::vector<platform::FolderEntry>* entries) override;
  platform::Status lock_folder(std::unique_ptr<platform::FolderLock>* lock) override { return base_.lock_folder(lock); }

  // Counts `call` on `path` and tells whether it is to fail (with which error).
  bool should_fail(FsCall call, const std::string& path, int* error);

 private:
  struct Rule {
    FsCall call;
    long n;  // 0 for every call on `path`
    int error;
    bool sticky;
    std::string path;
  };
  platform::Status wrap(platform::Status s, const std::string& path, std::unique_ptr<platform::File>* file);

  platform::FileSystem& base_;
  std::vector<Rule> rules_;
  std::array<long, static_cast<std::size_t>(FsCall::kCount)> counts_{};
  long failures_ = 0;
};

}  // namespace patmap::testing
