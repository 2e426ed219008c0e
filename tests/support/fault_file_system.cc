#include "tests/support/fault_file_system.h"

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
    case FsCall::kCount:
      break;
  }
  return "?";
}

namespace {

class FaultFile : public p::File {
 public:
  FaultFile(std::unique_ptr<p::File> base, FaultInjectingFileSystem& fs, std::string path)
      : base_(std::move(base)), fs_(fs), path_(std::move(path)) {}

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
      base_->write_at(offset, data.substr(0, data.size() / 2));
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

 private:
  std::unique_ptr<p::File> base_;
  FaultInjectingFileSystem& fs_;
  std::string path_;
};

}  // namespace

void FaultInjectingFileSystem::fail(FsCall call, long n, int error, bool sticky) {
  rules_.push_back({call, n, error, sticky, {}});
}

void FaultInjectingFileSystem::fail_on(const std::string& path, FsCall call, int error) {
  rules_.push_back({call, 0, error, true, path});
}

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

p::Status FaultInjectingFileSystem::wrap(p::Status s, const std::string& path, std::unique_ptr<p::File>* file) {
  if (s.ok()) *file = std::make_unique<FaultFile>(std::move(*file), *this, path);
  return s;
}

p::Status FaultInjectingFileSystem::open_read(const std::string& path, std::unique_ptr<p::File>* file) {
  int error = 0;
  if (should_fail(FsCall::kOpen, path, &error)) return p::Status::failure(error);
  return wrap(base_.open_read(path, file), path, file);
}

p::Status FaultInjectingFileSystem::open_write(const std::string& path, std::unique_ptr<p::File>* file) {
  int error = 0;
  if (should_fail(FsCall::kOpen, path, &error)) return p::Status::failure(error);
  return wrap(base_.open_write(path, file), path, file);
}

p::Status FaultInjectingFileSystem::create(const std::string& path, std::unique_ptr<p::File>* file) {
  int error = 0;
  if (should_fail(FsCall::kCreate, path, &error)) return p::Status::failure(error);
  return wrap(base_.create(path, file), path, file);
}

p::Status FaultInjectingFileSystem::rename(const std::string& from, const std::string& to) {
  int error = 0;
  if (should_fail(FsCall::kRename, to, &error)) return p::Status::failure(error);
  return base_.rename(from, to);
}

p::Status FaultInjectingFileSystem::erase(const std::string& path) {
  int error = 0;
  if (should_fail(FsCall::kErase, path, &error)) return p::Status::failure(error);
  return base_.erase(path);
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

}  // namespace patmap::testing
