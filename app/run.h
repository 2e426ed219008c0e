// The run: the start-up dialog and the fixed order of the phases.
#pragma once

#include "platform/console.h"
#include "platform/env.h"
#include "platform/file_system.h"

namespace patmap::app {

// How a run ended: the exit status, and the lines standard error is to show
// once the terminal is given back.
struct RunOutcome {
  int status = 0;
  platform::Notices notices;
};

// The program as its main runs it, on `console` and `files`: the whole run,
// then every table closed properly however the run ended (Quit, a signal, the
// end of input, or any other failure, which gives status 2). While the tables
// are closed after such an end nothing more is asked.
RunOutcome run(platform::Console& console, platform::FileSystem& files);

}  // namespace patmap::app
