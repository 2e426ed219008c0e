// patmap: the program's entry. Sets up the console and the table engine, runs
// the main procedure, and makes sure every open table is closed properly
// however the run ends.
#include <cstdio>
#include <string>

#include "app/run.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/table.h"

int main() {
  using namespace patmap;
  platform::install_break_handler();
  int status = 0;
  std::string why;
  {
    auto console = platform::Console::make_default();
    platform::ConsoleErrorHandler errors(*console);
    platform::Workspace tables(errors);
    platform::Env env{*console, errors, tables};
    try {
      app::patmap(env);
    } catch (const platform::RunEnded& ended) {
      status = ended.status();
      why = ended.what();
    }
    // Whatever ended the run, the tables written so far are closed properly.
    try {
      tables.close_all();
    } catch (const platform::RunEnded&) {
    }
  }  // the console gives the terminal back here
  if (status != 0) std::fprintf(stderr, "patmap: run ended: %s\n", why.c_str());
  return status;
}
