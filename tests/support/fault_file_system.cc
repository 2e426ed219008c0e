#include "tests/support/fault_file_system.h"

namespace patmap::testing {

namespace p = patmap::platform;

const char* fs_call_name(FsCall call) {
  switch (call) {
    case FsCall::kOpen: return "open";
    case FsCall::kCreate: return "create";
    case FsCall::kRead: return "read";
    case FsCall::kWrite: return "write";
    case FsCall::kTruncate: return "truncate";
    case FsCall::kRename: return "rename";
    case FsCall::kErase: return "erase";
    case FsCall::kExists: return "exists";
    case FsCall::kList: return "list";
    case FsCall::kCount: break;
  }
  return "?";
}

namespace {

class FaultFile : public p::File {
 public:
  FaultFile(std::unique_ptr<p::File> base, FaultInjectingFileSystem& fs) : base_(std::move(base)), fs_(fs) {}

  p::Status read_at(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) override {
    int error = 0;
    if (fs_.should_fail(FsCall::kRead, &error)) {
      *got = 0;
      return p::Status::failure(error);
    }
    return base_->read_at(offset, buffer, n, got);
  }
  p::Status write_at(std::int64_t offset, std::string_view data) override {
    int error = 0;
    if (fs_.should_fail(FsCall::kWrite, &error)) {
      // A full disk takes what fits: half of the bytes reach the file.
      base_->write_at(offset, data.substr(0, data.size() / 2));
      return p::Status::failure(error);
    }
    return base_->write_at(offset, data);
  }
  p::Status truncate(std::int64_t size) override {
    int error = 0;
    if (fs_.should_fail(FsCall::kTruncate, &error)) return p::Status::failure(error);
    return base_->truncate(size);
  }
  p::Status size(std::int64_t* size) override { return base_->size(size); }
  bool writable() const override { return base_->writable(); }

 private:
  std::unique_ptr<p::File> base_;
  FaultInjectingFileSystem& fs_;
};

}  // namespace

void FaultInjectingFileSystem::fail(FsCall call, long n, int error, bool sticky) {
  rules_.push_back({call, n, error, sticky});
}

bool FaultInjectingFileSystem::should_fail(FsCall call, int* error) {
  const long count = ++counts_[static_cast<std::size_t>(call)];
  for (const Rule& r : rules_) {
    if (r.call == call && (count == r.n || (r.sticky && count > r.n))) {
      *error = r.error;
      ++failures_;
      return true;
    }
  }
  return false;
}

p::Status FaultInjectingFileSystem::wrap(p::Status s, std::unique_ptr<p::File>* file) {
  if (s.ok()) *file = std::make_unique<FaultFile>(std::move(*file), *this);
  return s;
}

p::Status FaultInjectingFileSystem::open_read(const std::string& path, std::unique_ptr<p::File>* file) {
  int error = 0;
  if (should_fail(FsCall::kOpen, &error)) return p::Status::failure(error);
  return wrap(base_.open_read(path, file), file);
}

p::Status FaultInjectingFileSystem::open_write(const std::string& path, std::unique_ptr<p::File>* file) {
  int error = 0;
  if (should_fail(FsCall::kOpen, &error)) return p::Status::failure(error);
  return wrap(base_.open_write(path, file), file);
}

p::Status FaultInjectingFileSystem::create(const std::string& path, std::unique_ptr<p::File>* file) {
  int error = 0;
  if (should_fail(FsCall::kCreate, &error)) return p::Status::failure(error);
  return wrap(base_.create(path, file), file);
}

p::Status FaultInjectingFileSystem::rename(const std::string& from, const std::string& to) {
  int error = 0;
  if (should_fail(FsCall::kRename, &error)) return p::Status::failure(error);
  return base_.rename(from, to);
}

p::Status FaultInjectingFileSystem::erase(const std::string& path) {
  int error = 0;
  if (should_fail(FsCall::kErase, &error)) return p::Status::failure(error);
  return base_.erase(path);
}

p::EntryKind FaultInjectingFileSystem::kind(const std::string& path) {
  int error = 0;
  // A failed look reads as no entry, which is how the program takes it.
  if (should_fail(FsCall::kExists, &error)) return p::EntryKind::kMissing;
  return base_.kind(path);
}

p::Status FaultInjectingFileSystem::list(std::vector<p::FolderEntry>* entries) {
  int error = 0;
  if (should_fail(FsCall::kList, &error)) {
    entries->clear();
    return p::Status::failure(error);
  }
  return base_.list(entries);
}

}  // namespace patmap::testing
