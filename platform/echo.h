// Echo files: a named text file that printed lines go to besides the screen.
// Each printed line is written as one line feed followed by the line's bytes,
// so the file begins with an empty line and its last line has no line end;
// closing writes nothing more.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/files.h"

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
  void start(FileSystem& fs, const std::string& path, ErrorHandler& errors);
  bool is_open() const { return out_ != nullptr; }
  // Lines are gathered and written in large pieces; a write that fails is
  // not reported, as no byte-level write of the program is.
  void print(std::string_view line);
  void close();

 private:
  std::unique_ptr<BufferedWriter> out_;
};

}  // namespace patmap::platform
