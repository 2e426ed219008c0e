// The main procedure: the start-up dialog and the fixed order of the phases.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/env.h"

namespace patmap::app {

// What the dialog sets and the phases read.
struct RunContext {
  long long start = 1;        // the start number, the first page of both passes
  std::string table = "inv";  // the inventor table of the location statistics
};

// What the user must be told although the screen cannot keep it: the
// program's entry prints these on standard error once the terminal is given
// back, however the run ended.
using Notices = std::vector<std::string>;

// Asks the two questions, runs the shell commands that follow from the first
// answer, and returns the start number and the inventor choice. When the
// downloader is asked for but cannot be found, no page is deleted and the run
// goes on as without it; that, or a downloader that fails, goes to `notices`
// and into the headless transcript.
RunContext start_up_dialog(platform::Env& env, Notices& notices);

// The whole run: the dialog, then every phase in its order.
void patmap(platform::Env& env, Notices& notices);

// Calls `run`, then closes every table of `tables` whatever ended it, so no
// cached record is lost. Returns the exit status: 0 when `run` returned, the
// status of a RunEnded, 2 for any other exception; `why` then says what ended
// the run.
int run_and_close(platform::Workspace& tables, const std::function<void()>& run, std::string& why);

}  // namespace patmap::app
