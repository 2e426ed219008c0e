// Echo files: a named text file that printed lines go to besides the screen.
// Each printed line is written as one line feed followed by the line's bytes,
// so the file begins with an empty line and its last line has no line end;
// finishing writes nothing more.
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
  EchoFile(const EchoFile&) = delete;
  EchoFile& operator=(const EchoFile&) = delete;

  // Starts `path` anew (see NewFile), after finishing the file started
  // before, if any. A file that cannot be created is the
  // platform's error "file '<path>'"; after Ignore prints go nowhere.
  void start(FileSystem& fs, const std::string& path, ErrorHandler& errors);
  bool is_open() const { return out_ != nullptr && out_->is_open(); }
  // Lines are gathered and written in large pieces; a write that fails is the
  // platform's error, asked about once.
  void print(std::string_view line);
  // Puts the file in place under its name.
  void finish();

 private:
  std::unique_ptr<NewFile> out_;
};

}  // namespace patmap::platform
