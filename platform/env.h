// What a phase of the program reaches the platform through: the console, the
// error question, the files and the shell, and the lines the user is to be
// told after the run. The tables a phase works in are given to it apart, by
// whoever owns them. A phase reaches the system in no other way.
#pragma once

#include "platform/console.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/shell.h"

#include <string>
#include <vector>

namespace patmap::platform {

// What the user must be told although the screen cannot keep it: printed on
// standard error, one line each, once the terminal is given back, however the
// run ended.
using Notices = std::vector<std::string>;

struct Env {
  Console& console;
  ErrorHandler& errors;
  FileSystem& files;
  Shell& shell;
  Notices& notices;
};

}  // namespace patmap::platform
