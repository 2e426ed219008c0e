#include "platform/echo.h"

namespace patmap::platform {

void EchoFile::start(FileSystem& fs, const std::string& path, ErrorHandler& errors) {
  finish();
  out_ = std::make_unique<NewFile>(fs, errors, path, "cannot create", "file '" + path + "'");
}

void EchoFile::print(std::string_view line) {
  if (out_ == nullptr) return;
  // The line feed goes before the line, not after it.
  out_->append('\n');
  out_->append(line);
}

void EchoFile::finish() {
  if (out_ == nullptr) return;
  std::unique_ptr<NewFile> done = std::move(out_);
  done->finish();
}

}  // namespace patmap::platform
