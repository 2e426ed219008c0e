// The numbered work areas: they own the program's open tables and close them
// all at the end of a phase or of the run.
#pragma once

#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/table.h"

namespace patmap::platform {

// The numbered work areas. Phases hold references to the areas they use.
class Workspace {
 public:
  static constexpr int kAreas = 16;
  // The tables' headers carry the date `clock` gives.
  Workspace(ErrorHandler& errors, FileSystem& fs, Clock& clock = Clock::system());
  Table& area(int n);  // 1 .. kAreas; std::out_of_range otherwise
  FileSystem& files();
  ErrorHandler& errors();
  // Closes the table of every area, as close_tables() does.
  void close_all();

 private:
  ErrorHandler& errors_;
  FileSystem& fs_;
  std::vector<std::unique_ptr<Table>> areas_;
};

}  // namespace patmap::platform
