/*
 * Wraps a platform::FileSystem so that chosen calls fail and power cuts can be modelled. Every
 * call first goes through should_fail, which counts it by kind and checks the rules; open and
 * create hand out FaultFile wrappers that do the same for reads, writes, truncates and syncs.
 * While modelling, names_ tells which numbered file each name leads to now, and synced_ holds
 * names and bytes as of the syncs so far. file_synced and sync_folder advance synced_ until the
 * counted sync meets the cut, which freezes left_. cut_power_at_sync comes before the run it
 * models, leave_what_the_cut_left after it.
 */
#include "tests/support/fault_file_system.h"

#include <stdexcept>

#include <algorithm>

#include "tests/support/temp_dir.h"

namespace patmap::testing {

namespace p = patmap::platform;

const char* fs_call_name(FsCall call) {
  switch (call) {
    case FsCall::kOpen:
      return "open";
    case FsCall::kCreate:
      return "create";
    case FsCall::kRead:
      return "read";
    case FsCall::kWrite:
      return "write";
    case FsCall::kTruncate:
      return "truncate";
    case FsCall::kRename:
      return "rename";
    case FsCall::kErase:
      return "erase";
    case FsCall::kExists:
      return "exists";
    case FsCall::kList:
      return "list";
    case FsCall::kSync:
      return "sync";
    case FsCall::kCount:
      break;
  }
  return "?";
}

namespace {

// Hands each call to the base file after asking the wrapper whether it is to fail; size and
// writable are never counted or failed.
class FaultFile : public p::File {
 public:
  FaultFile(std::unique_ptr<p::File> base, FaultInjectingFileSystem& fs, std::string path, long id)
      : base_(std::move(base)), fs_(fs), path_(std::move(path)), id_(id) {}

  p::Status read_at(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) override {
    int error = 0;
    if (fs_.should_fail(FsCall::kRead, path_, &error)) {
      *got = 0;
      return p::Status::failure(error);
    }
    return base_->read_at(offset, buffer, n, got);
  }
  p::Status write_at(std::int64_t offset, std::string_view data) override {
    int error = 0;
    if (fs_.should_fail(FsCall::kWrite, path_, &error)) {
      // A full disk takes what fits: half of the bytes reach the file.
      (void)base_->write_at(offset, data.substr(0, data.size() / 2));  // the injected failure is what is told
      return p::Status::failure(error);
    }
    return base_->write_at(offset, data);
  }
  p::Status truncate(std::int64_t size) override {
    int error = 0;
    if (fs_.should_fail(FsCall::kTruncate, path_, &error)) return p::Status::failure(error);
    return base_->truncate(size);
  }
  p::Status size(std::int64_t* size) override { return base_->size(size); }
  bool writable() const override { return base_->writable(); }
  // The base file's sync is never called; instead the wrapper reads the base file's whole bytes as
  // they stand now, as the durable copy for this file's number.
  p::Status sync() override {
    int error = 0;
    if (fs_.should_fail(FsCall::kSync, path_, &error)) return p::Status::failure(error);
    fs_.file_synced(id_, path_, *base_);
    return {};
  }

 private:
  std::unique_ptr<p::File> base_;
  FaultInjectingFileSystem& fs_;
  std::string path_;  // the name it was opened by
  long id_;           // the file itself, whatever its name becomes
};

// A size that cannot be taken gives "", a failed read gives "", and a short read keeps only the
// bytes it got.
std::string whole_file(p::File& file) {
  std::int64_t size = 0;
  if (!file.size(&size).ok()) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  if (!file.read_at(0, bytes.data(), bytes.size(), &got).ok()) got = 0;
  bytes.resize(got);
  return bytes;
}

// How many leading bytes of a file a torn sync leaves.
constexpr std::size_t kTornBytes = 4096;

}  // namespace

namespace {

// The model of a power cut must see the folder as it is: a failure of the
// file system under it is a failure of the test.
void must(const p::Status& s, const std::string& what) {
  if (!s.ok()) throw std::runtime_error("power-cut model: cannot " + what + s.in_parentheses());
}

}  // namespace

// Starts the model afresh: each regular file now in the folder gets a new number and its present
// bytes as synced, and the present names count as folder-synced. next_id_ is not reset, so numbers
// from an earlier model are never reused.
void FaultInjectingFileSystem::cut_power_at_sync(long n, bool torn) {
  modelling_ = true;
  cut_at_ = n;
  torn_ = torn;
  syncs_ = 0;
  cut_ = false;
  names_.clear();
  synced_ = {};
  std::vector<p::FolderEntry> entries;
  must(base_.list(&entries), "list the folder");
  for (const p::FolderEntry& entry : entries) {
    if (base_.kind(entry.name) != p::EntryKind::kRegular) continue;
    const long id = ++next_id_;
    names_[entry.name] = id;
    synced_.bytes[id] = std::make_shared<const std::string>(read_file(base_, entry.name));
  }
  synced_.names = names_;
}

void FaultInjectingFileSystem::cut_power_now() {
  if (!modelling_ || cut_) return;
  left_ = synced_;
  cut_ = true;
}

long FaultInjectingFileSystem::id_of(const std::string& path) {
  if (!modelling_) return 0;
  auto it = names_.find(path);
  if (it != names_.end()) return it->second;
  // Made behind the wrapper's back: taken as it stands, as if synced.
  const long id = ++next_id_;
  names_[path] = id;
  synced_.bytes[id] = std::make_shared<const std::string>(read_file(base_, path));
  return id;
}

// Counts syncs only while modelling and before the cut. With cut_power_at_sync(3), syncs 1 and 2
// return false and the third true; with 0, the first count is already 1, so no sync ever matches
// and only cut_power_now cuts.
bool FaultInjectingFileSystem::sync_is_cut() {
  if (!modelling_ || cut_) return false;
  if (++syncs_ != cut_at_) return false;
  left_ = synced_;
  cut_ = true;
  return true;
}

void FaultInjectingFileSystem::file_synced(long id, const std::string& path, p::File& file) {
  synced_files_.push_back(path);
  if (!modelling_ || cut_) return;
  // The sync is counted before its bytes are taken, so the sync that meets the cut never reaches
  // synced_.
  const bool cut = sync_is_cut();
  auto bytes = std::make_shared<const std::string>(whole_file(file));
  if (!cut) {
    synced_.bytes[id] = std::move(bytes);
    return;
  }
  // An untorn cut leaves this file as left_ already holds it: its bytes as of its previous sync.
  if (!torn_) return;
  auto it = left_.bytes.find(id);
  // A torn sync lays the first bytes of the new content over the old durable bytes: old 10000
  // bytes and new 6000 leave new bytes 0 to 4095, then old bytes 4096 to 9999; a file never synced
  // starts from nothing, so 100 new bytes leave just those 100.
  std::string torn = it != left_.bytes.end() ? *it->second : std::string();
  const std::size_t n = std::min(kTornBytes, bytes->size());
  if (torn.size() < n) torn.resize(n);
  torn.replace(0, n, *bytes, 0, n);
  left_.bytes[id] = std::make_shared<const std::string>(std::move(torn));
}

// Works in two passes on the wrapped file system, outside the fault rules: it erases every
// non-folder name the cut did not keep, then gives each kept name its file's durable bytes. left_
// is filled only by a cut.
void FaultInjectingFileSystem::leave_what_the_cut_left() const {
  std::vector<p::FolderEntry> entries;
  must(base_.list(&entries), "list the folder");
  for (const p::FolderEntry& entry : entries)
    if (base_.kind(entry.name) != p::EntryKind::kFolder && !left_.names.count(entry.name))
      must(base_.erase(entry.name), "erase " + entry.name);
  for (const auto& [name, id] : left_.names) {
    auto bytes = left_.bytes.find(id);
    const std::string want = bytes != left_.bytes.end() ? *bytes->second : std::string();
    auto now = names_.find(name);
    // A name is left untouched only if it still leads to the same numbered file with the same
    // bytes, so other links to that file stay.
    if (now != names_.end() && now->second == id && read_file(base_, name) == want) continue;
    write_file(base_, name, want);  // a new file in the name's place
  }
}

void FaultInjectingFileSystem::fail(FsCall call, long n, int error, bool sticky) {
  rules_.push_back({call, n, error, sticky, {}});
}

void FaultInjectingFileSystem::fail_on(const std::string& path, FsCall call, int error) {
  rules_.push_back({call, 0, error, true, path});
}

// Every call is counted, failing or not, before the rules are checked, and the first matching rule
// wins. With fail(kWrite, 3, e, true), writes 1 and 2 pass and write 3 and every later one fail
// with e; without sticky only write 3 fails. A rule with a path ignores the count.
bool FaultInjectingFileSystem::should_fail(FsCall call, const std::string& path, int* error) {
  const long count = ++counts_[static_cast<std::size_t>(call)];
  for (const Rule& r : rules_) {
    const bool hit = r.path.empty() ? (count == r.n || (r.sticky && count > r.n)) : r.path == path;
    if (r.call == call && hit) {
      *error = r.error;
      ++failures_;
      return true;
    }
  }
  return false;
}

p::Status FaultInjectingFileSystem::wrap(p::Status s, const std::string& path, std::unique_ptr<p::File>* file,
                                         long id) {
  if (s.ok()) *file = std::make_unique<FaultFile>(std::move(*file), *this, path, id);
  return s;
}

p::Status FaultInjectingFileSystem::open_read(const std::string& path, std::unique_ptr<p::File>* file) {
  int error = 0;
  if (should_fail(FsCall::kOpen, path, &error)) return p::Status::failure(error);
  p::Status s = base_.open_read(path, file);
  return wrap(s, path, file, s.ok() ? id_of(path) : 0);
}

p::Status FaultInjectingFileSystem::open_write(const std::string& path, std::unique_ptr<p::File>* file) {
  int error = 0;
  if (should_fail(FsCall::kOpen, path, &error)) return p::Status::failure(error);
  p::Status s = base_.open_write(path, file);
  return wrap(s, path, file, s.ok() ? id_of(path) : 0);
}

p::Status FaultInjectingFileSystem::create(const std::string& path, std::unique_ptr<p::File>* file) {
  int error = 0;
  if (should_fail(FsCall::kCreate, path, &error)) return p::Status::failure(error);
  p::Status s = base_.create(path, file);
  long id = 0;
  // Taken as a new file even where the name stood for one: until the folder
  // is synced, the name keeps leading to the old file's synced bytes.
  if (s.ok() && modelling_) names_[path] = id = ++next_id_;
  return wrap(s, path, file, id);
}

p::Status FaultInjectingFileSystem::rename(const std::string& from, const std::string& to) {
  int error = 0;
  // A rename is matched against path rules by its destination name.
  if (should_fail(FsCall::kRename, to, &error)) return p::Status::failure(error);
  p::Status s = base_.rename(from, to);
  if (s.ok() && modelling_ && from != to) {
    auto it = names_.find(from);
    // The destination's former number is dropped; the source's number moves to the new name, and a
    // source not known before is taken as it stands under its new name.
    names_.erase(to);
    if (it == names_.end()) {
      id_of(to);  // not known: taken as it stands
    } else {
      const long id = it->second;
      names_.erase(it);
      names_[to] = id;
    }
  }
  return s;
}

p::Status FaultInjectingFileSystem::erase(const std::string& path) {
  int error = 0;
  if (should_fail(FsCall::kErase, path, &error)) return p::Status::failure(error);
  p::Status s = base_.erase(path);
  // Only the current names change: synced_ keeps the name until the next folder sync, so a cut
  // before that brings the name back.
  if (s.ok() && modelling_) names_.erase(path);
  return s;
}

p::EntryKind FaultInjectingFileSystem::kind(const std::string& path) {
  int error = 0;
  // A failed look reads as no entry, which is how the program takes it.
  if (should_fail(FsCall::kExists, path, &error)) return p::EntryKind::kMissing;
  return base_.kind(path);
}

p::Status FaultInjectingFileSystem::list(std::vector<p::FolderEntry>* entries) {
  int error = 0;
  if (should_fail(FsCall::kList, ".", &error)) {
    entries->clear();
    return p::Status::failure(error);
  }
  return base_.list(entries);
}

p::Status FaultInjectingFileSystem::sync_folder() {
  int error = 0;
  if (should_fail(FsCall::kSync, ".", &error)) return p::Status::failure(error);
  synced_files_.push_back(".");
  // The current names become durable only when this sync is not the one the cut meets.
  if (modelling_ && !cut_ && !sync_is_cut()) synced_.names = names_;
  return {};
}

}  // namespace patmap::testing
