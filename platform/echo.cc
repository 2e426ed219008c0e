#include "platform/echo.h"

namespace patmap::platform {

EchoFile::~EchoFile() { close(); }

void EchoFile::start(const std::string& path, ErrorHandler& errors) {
  close();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) errors.report({"cannot create", "file '" + path + "'"});
}

void EchoFile::print(std::string_view line) {
  if (file_ == nullptr) return;
  // The line feed goes before the line, not after it.
  std::fputc('\n', file_);
  if (!line.empty()) std::fwrite(line.data(), 1, line.size(), file_);
}

void EchoFile::close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

}  // namespace patmap::platform
