// The main procedure: the start-up dialog and the fixed order of the phases.
#pragma once

#include <string>

#include "platform/env.h"

namespace patmap::app {

// What the dialog sets and the phases read.
struct RunContext {
  long long start = 1;        // the start number, the first page of both passes
  std::string table = "inv";  // the inventor table of the location statistics
};

// Asks the two questions, runs the shell commands that follow from the first
// answer, and returns the start number and the inventor choice.
RunContext start_up_dialog(platform::Env& env);

// The whole run: the dialog, then every phase in its order.
void patmap(platform::Env& env);

}  // namespace patmap::app
