// What a phase of the program reaches the platform through: the console, the
// error question, the open tables, the files and the shell. A phase reaches
// the system in no other way.
#pragma once

#include "platform/console.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/shell.h"
#include "platform/table.h"
#include "platform/workspace.h"

namespace patmap::platform {

struct Env {
  Console& console;
  ErrorHandler& errors;
  Workspace& tables;
  FileSystem& files;
  Shell& shell;
};

}  // namespace patmap::platform
