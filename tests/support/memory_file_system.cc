/*
 * Keeps a folder of files entirely in memory behind the platform::FileSystem interface. Each name
 * maps to an Entry whose regular file points at a shared Contents, so the name, its links and
 * every open MemoryFile see the same bytes, while create starts a new Contents that old handles
 * and links keep apart from. Every change stamps the contents with a number from one counter
 * shared by all instances. The folder lock is a shared flag that a MemoryFolderLock holds set for
 * as long as it lives.
 */
#include "tests/support/memory_file_system.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace patmap::testing {

namespace p = patmap::platform;

namespace {

// Every change to any file in memory takes the next number, so that a file
// replaced by another never shows the number its predecessor had.
std::uint64_t next_change() {
  // Raised before use, so the first stamp is 1 and 0 never stamps a file, which lets modified()
  // answer 0 for no file.
  static std::atomic<std::uint64_t> changes{0};
  return ++changes;
}

}  // namespace

// Shared by every name linked to the file and every handle open on it; its stamp is taken when it
// is made.
struct MemoryFileSystem::Contents {
  std::string bytes;
  std::uint64_t modified = next_change();
  bool read_only = false;
};

namespace {

class MemoryFile : public p::File {
 public:
  MemoryFile(std::shared_ptr<MemoryFileSystem::Contents> contents, bool writable)
      : contents_(std::move(contents)), writable_(writable) {}

  p::Status read_at(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) override {
    *got = 0;
    if (offset < 0) return p::Status::failure(EINVAL);
    const std::string& bytes = contents_->bytes;
    // A read at or past the end succeeds with 0 bytes; with 10 bytes, a read of 8 at offset 6 gets
    // 4.
    if (static_cast<std::uint64_t>(offset) >= bytes.size()) return {};
    *got = std::min(n, bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes.data() + offset, *got);
    return {};
  }

  p::Status write_at(std::int64_t offset, std::string_view data) override {
    if (!writable_) return p::Status::failure(EBADF);
    if (offset < 0) return p::Status::failure(EINVAL);
    if (data.empty()) return {};  // nothing written, nothing changed
    std::string& bytes = contents_->bytes;
    const std::size_t at = static_cast<std::size_t>(offset);
    // Writing past the end grows the file first: 5 bytes at offset 8 of a 3-byte file leave 13
    // bytes, with bytes 3 to 7 zero.
    if (bytes.size() < at + data.size()) bytes.resize(at + data.size(), '\0');  // a hole reads as NULs
    bytes.replace(at, data.size(), data);
    contents_->modified = next_change();
    return {};
  }

  p::Status truncate(std::int64_t size) override {
    if (!writable_) return p::Status::failure(EBADF);
    if (size < 0) return p::Status::failure(EINVAL);
    // Growing fills with zeros, and the stamp changes even when the size stays the same.
    contents_->bytes.resize(static_cast<std::size_t>(size), '\0');
    contents_->modified = next_change();
    return {};
  }

  p::Status size(std::int64_t* size) override {
    *size = static_cast<std::int64_t>(contents_->bytes.size());
    return {};
  }

  bool writable() const override { return writable_; }
  p::Status sync() override { return {}; }

 private:
  std::shared_ptr<MemoryFileSystem::Contents> contents_;
  bool writable_;
};

class MemoryFolderLock : public p::FolderLock {
 public:
  // The flag lives in a shared_ptr, so a lock that outlives the file system still has a flag to
  // clear.
  explicit MemoryFolderLock(std::shared_ptr<bool> locked) : locked_(std::move(locked)) { *locked_ = true; }
  ~MemoryFolderLock() override { *locked_ = false; }
  MemoryFolderLock(const MemoryFolderLock&) = delete;
  MemoryFolderLock& operator=(const MemoryFolderLock&) = delete;

 private:
  std::shared_ptr<bool> locked_;
};

// A name of the one folder: a path that goes through another folder is not.
bool in_folder(const std::string& path) { return !path.empty() && path.find('/') == std::string::npos; }

}  // namespace

MemoryFileSystem::MemoryFileSystem() : locked_(std::make_shared<bool>(false)) {}
MemoryFileSystem::~MemoryFileSystem() = default;

const MemoryFileSystem::Entry* MemoryFileSystem::find(const std::string& path) const {
  auto it = entries_.find(path);
  return it == entries_.end() ? nullptr : &it->second;
}

std::string MemoryFileSystem::read(const std::string& name) const {
  const Entry* e = find(name);
  // A missing name, a folder or a special entry reads as "".
  return e != nullptr && e->type == Type::kRegular ? e->contents->bytes : std::string();
}

void MemoryFileSystem::write(const std::string& name, std::string_view bytes) {
  auto it = entries_.find(name);
  // An existing file is changed in place, so its other names and open handles see the new bytes;
  // any other entry under the name is replaced by a new file.
  if (it != entries_.end() && it->second.type == Type::kRegular) {
    it->second.contents->bytes = bytes;
    it->second.contents->modified = next_change();
    return;
  }
  auto contents = std::make_shared<Contents>();
  contents->bytes = bytes;
  entries_[name] = {Type::kRegular, std::move(contents)};
}

// Both replace whatever entry had the name, a file included.
void MemoryFileSystem::make_folder(const std::string& name) { entries_[name] = {Type::kFolder, nullptr}; }

void MemoryFileSystem::make_special(const std::string& name) { entries_[name] = {Type::kSpecial, nullptr}; }

void MemoryFileSystem::link(const std::string& existing, const std::string& name) {
  const Entry* e = find(existing);
  // The new name shares the contents; a missing or non-regular existing name makes nothing.
  if (e != nullptr && e->type == Type::kRegular) entries_[name] = *e;
}

void MemoryFileSystem::set_read_only(const std::string& name) {
  const Entry* e = find(name);
  // The flag sits on the contents, so every name of the file becomes read-only; only open_write
  // checks it, and create replaces the contents.
  if (e != nullptr && e->type == Type::kRegular) e->contents->read_only = true;
}

std::uint64_t MemoryFileSystem::modified(const std::string& name) const {
  const Entry* e = find(name);
  return e != nullptr && e->type == Type::kRegular ? e->contents->modified : 0;
}

p::Status MemoryFileSystem::open_read(const std::string& path, std::unique_ptr<p::File>* file) {
  const Entry* e = find(path);
  if (e == nullptr) return p::Status::failure(ENOENT);
  if (e->type == Type::kFolder) return p::Status::failure(EISDIR, "is a folder");
  if (e->type == Type::kSpecial) return p::Status::failure(EINVAL, "not a regular file");
  *file = std::make_unique<MemoryFile>(e->contents, false);
  return {};
}

p::Status MemoryFileSystem::open_write(const std::string& path, std::unique_ptr<p::File>* file) {
  const Entry* e = find(path);
  if (e == nullptr) return p::Status::failure(ENOENT);
  if (e->type == Type::kFolder) return p::Status::failure(EISDIR);
  if (e->type == Type::kSpecial) return p::Status::failure(EINVAL, "not a regular file");
  if (e->contents->read_only) return p::Status::failure(EACCES);
  *file = std::make_unique<MemoryFile>(e->contents, true);
  return {};
}

p::Status MemoryFileSystem::create(const std::string& path, std::unique_ptr<p::File>* file) {
  // An empty name or one holding '/' is refused as missing.
  if (!in_folder(path)) return p::Status::failure(ENOENT);
  const Entry* e = find(path);
  // A special entry under the name is replaced by the new file.
  if (e != nullptr && e->type == Type::kFolder) return p::Status::failure(EISDIR);
  // A new file: a handle open on the old one, or another name for it, keeps
  // the old bytes.
  auto contents = std::make_shared<Contents>();
  entries_[path] = {Type::kRegular, contents};
  *file = std::make_unique<MemoryFile>(std::move(contents), true);
  return {};
}

p::Status MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  auto source = entries_.find(from);
  if (source == entries_.end()) return p::Status::failure(ENOENT);
  if (!in_folder(to)) return p::Status::failure(ENOENT);
  const bool folder = source->second.type == Type::kFolder;
  if (const Entry* target = find(to)) {
    // Two names of one file: nothing is done, both stay.
    if (target->contents != nullptr && target->contents == source->second.contents) return {};
    if (from == to) return {};
    if (folder && target->type != Type::kFolder) return p::Status::failure(ENOTDIR);
    if (!folder && target->type == Type::kFolder) return p::Status::failure(EISDIR);
  }
  // Otherwise the target's former entry, a folder onto a folder included, is replaced.
  Entry moved = std::move(source->second);
  entries_.erase(source);
  entries_[to] = std::move(moved);
  return {};
}

p::Status MemoryFileSystem::erase(const std::string& path) {
  auto it = entries_.find(path);
  if (it == entries_.end()) return {};
  if (it->second.type == Type::kFolder) return p::Status::failure(EISDIR);
  entries_.erase(it);
  return {};
}

p::EntryKind MemoryFileSystem::kind(const std::string& path) {
  const Entry* e = find(path);
  if (e == nullptr) return p::EntryKind::kMissing;
  switch (e->type) {
    case Type::kRegular:
      return p::EntryKind::kRegular;
    case Type::kFolder:
      return p::EntryKind::kFolder;
    case Type::kSpecial:
      break;
  }
  return p::EntryKind::kOther;
}

p::Status MemoryFileSystem::list(std::vector<p::FolderEntry>* entries) {
  entries->clear();
  // Each entry tells whether it is a regular file or a folder; a special entry is neither.
  for (const auto& [name, e] : entries_) entries->push_back({name, e.type == Type::kRegular, e.type == Type::kFolder});
  return {};
}

p::Status MemoryFileSystem::lock_folder(std::unique_ptr<p::FolderLock>* lock) {
  // A second lock while the first lives fails; destroying the first clears the flag.
  if (*locked_) return p::Status::failure(EWOULDBLOCK);
  *lock = std::make_unique<MemoryFolderLock>(locked_);
  return {};
}

}  // namespace patmap::testing
