#include "platform/echo.h"

namespace patmap::platform {

EchoFile::~EchoFile() { close(); }

void EchoFile::start(FileSystem& fs, const std::string& path, ErrorHandler& errors) {
  close();
  std::unique_ptr<File> file;
  Status s = fs.create(path, &file);
  if (!s.ok()) {
    errors.report({"cannot create", "file '" + path + "'" + s.in_parentheses(), path});
    return;
  }
  out_ = std::make_unique<BufferedWriter>(std::move(file), 64 * 1024);
}

void EchoFile::print(std::string_view line) {
  if (out_ == nullptr) return;
  // The line feed goes before the line, not after it.
  out_->append('\n');
  out_->append(line);
}

void EchoFile::close() {
  if (out_ != nullptr) out_->finish();
  out_.reset();
}

}  // namespace patmap::platform
