// The run: the start-up dialog and the fixed order of the phases.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/env.h"
#include "platform/file_system.h"

namespace patmap::app {

// What the dialog sets and the phases read.
struct RunContext {
  long long start = 1;        // the start number, the first page of both passes
  std::string table = "inv";  // the inventor table of the location statistics
};

// Asks the two questions, runs the shell commands that follow from the first
// answer, and returns the start number and the inventor choice. The deletions
// take only the run's own pages and text copies (extract::page_number). When
// the downloader is asked for but cannot be found, or is no program this
// system can start, no page is deleted and the run goes on as without it;
// that, or a downloader that fails, goes to the notices and into the headless
// transcript.
RunContext start_up_dialog(platform::Env& env);

// The whole run: the dialog, then every phase in its order.
void patmap(platform::Env& env);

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
