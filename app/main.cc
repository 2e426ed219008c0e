// patmap: the program's entry. Sets up the console, runs the program, and
// prints what standard error is to say once the terminal is given back.
#include <cstdio>
#include <exception>
#include <string>

#include "app/run.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/file_system.h"

int main() {
  using namespace patmap;
  platform::install_break_handler();
  app::RunOutcome outcome;
  try {
    auto console = platform::Console::make_default();
    outcome = app::run(*console, platform::FileSystem::posix());
  } catch (const std::exception& failure) {  // before any table was open
    outcome.status = 2;
    outcome.notices.push_back(std::string("patmap: run ended: unexpected failure: ") + failure.what());
  }  // the console gives the terminal back here
  for (const std::string& line : outcome.notices) std::fprintf(stderr, "%s\n", line.c_str());
  return outcome.status;
}
