// Echo files: a named text file that printed lines go to besides the screen.
// Each printed line is written as one line feed followed by the line's bytes,
// so the file begins with an empty line and its last line has no line end;
// closing writes nothing more.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace patmap::platform {

class EchoFile {
 public:
  EchoFile() = default;
  ~EchoFile();
  EchoFile(const EchoFile&) = delete;
  EchoFile& operator=(const EchoFile&) = delete;

  // Creates `path`, or truncates it when it exists. A file that cannot be
  // created is the platform's error "file '<path>'"; after Ignore the echo
  // stays closed and prints go nowhere.
  void start(const std::string& path, ErrorHandler& errors);
  bool is_open() const { return file_ != nullptr; }
  void print(std::string_view line);
  void close();

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace patmap::platform
