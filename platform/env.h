// What a phase of the program reaches the platform through.
#pragma once

#include "platform/console.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/table.h"
#include "platform/workspace.h"

namespace patmap::platform {

struct Env {
  Console& console;
  ErrorHandler& errors;
  Workspace& tables;
  FileSystem& files;
};

}  // namespace patmap::platform
