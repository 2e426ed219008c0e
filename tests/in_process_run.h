// The whole program run inside the test process, as main runs it, with a
// headless console: for tests that put a file layer of their own under it.
#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace patmap::testing {

struct InProcessRun {
  int status = -1;
  std::vector<std::string> notices;  // what main would print on standard error
  std::string transcript;            // what the headless console printed
};

// Runs the program in the current folder on `files`, with `keys` on its input.
InProcessRun run_in_process(platform::FileSystem& files, const std::string& keys);

}  // namespace patmap::testing
