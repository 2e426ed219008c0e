// A FileSystem for tests that makes chosen calls fail: the Nth call of a kind
// (the 3rd write, say) fails with a given error, or every call of that kind
// from the Nth on, as a disk that is full stays full. Everything else goes to
// the file system it wraps.
//
// It can also cut the power. It then keeps what a disk that holds only what
// was synced would keep (as a file's bytes dropped since its last sync): per
// file, whatever name it goes by, its bytes as of its last sync, and the
// folder's names as of its last folder sync. The run goes on to its end
// unaware; afterwards the folder can be made what the cut left.
//
// Syncs are not passed on: a test's files need not survive a real power cut,
// and a real sync would only make the tests slow.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace patmap::testing {

// kSync is a file's sync and the folder's alike.
enum class FsCall { kOpen, kCreate, kRead, kWrite, kTruncate, kRename, kErase, kExists, kList, kSync, kCount };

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
  // The files synced, in order, by the names they were opened as ("." for the
  // folder).
  const std::vector<std::string>& synced_files() const { return synced_files_; }

  // The power goes during the `n`th sync from now (counted from 1, the
  // folder's syncs too); with 0, when cut_power_now() is called. What the
  // current folder holds now counts as synced. A sync of the folder that the
  // cut meets leaves nothing; one of a file leaves nothing either, or, when
  // `torn`, its first 4 KiB: a flush stopped halfway, with the block that
  // holds a header among those that went.
  void cut_power_at_sync(long n, bool torn = false);
  void cut_power_now();
  bool power_was_cut() const { return cut_; }
  // Makes the current folder of the wrapped file system what the cut left:
  // the names synced by then, each with its file's synced bytes (none for a
  // file never synced); every other name goes. A file left as it was is not
  // touched (links to it stay).
  void leave_what_the_cut_left() const;

  platform::Status open_read(const std::string& path, std::unique_ptr<platform::File>* file) override;
  platform::Status open_write(const std::string& path, std::unique_ptr<platform::File>* file) override;
  platform::Status create(const std::string& path, std::unique_ptr<platform::File>* file) override;
  platform::Status rename(const std::string& from, const std::string& to) override;
  platform::Status erase(const std::string& path) override;
  platform::EntryKind kind(const std::string& path) override;
  platform::Status list(std::vector<platform::FolderEntry>* entries) override;
  platform::Status lock_folder(std::unique_ptr<platform::FolderLock>* lock) override { return base_.lock_folder(lock); }
  platform::Status sync_folder() override;

  // Counts `call` on `path` and tells whether it is to fail (with which error).
  bool should_fail(FsCall call, const std::string& path, int* error);
  // For the files it hands out: the file known as `id`, opened as `path`,
  // was synced.
  void file_synced(long id, const std::string& path, platform::File& file);

 private:
  struct Rule {
    FsCall call;
    long n;  // 0 for every call on `path`
    int error;
    bool sticky;
    std::string path;
  };
  platform::Status wrap(platform::Status s, const std::string& path, std::unique_ptr<platform::File>* file, long id);
  // The file that `path` names now, known from here on if it was not yet.
  long id_of(const std::string& path);
  // Counts a sync; true when it is the one the power goes in.
  bool sync_is_cut();

  platform::FileSystem& base_;
  std::vector<Rule> rules_;
  std::array<long, static_cast<std::size_t>(FsCall::kCount)> counts_{};
  long failures_ = 0;
  std::vector<std::string> synced_files_;

  // What a power cut would leave: names, and each file's bytes (a file never
  // synced has none). Files are told apart by a number of the wrapper's own,
  // as a disk tells them apart by their inode.
  struct Durable {
    std::map<std::string, long> names;
    std::map<long, std::shared_ptr<const std::string>> bytes;
  };
  bool modelling_ = false;
  long cut_at_ = 0;
  bool torn_ = false;
  long syncs_ = 0;
  bool cut_ = false;
  std::map<std::string, long> names_;  // the folder's names as they are now
  long next_id_ = 0;
  Durable synced_;  // as of the syncs so far
  Durable left_;    // what the cut left
};

}  // namespace patmap::testing
