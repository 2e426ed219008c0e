// patmap: the program's entry. Sets up the console and the table engine, runs
// the main procedure, and makes sure every open table is closed properly
// however the run ends.
#include <cstdio>
#include <exception>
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
  app::Notices notices;
  try {
    auto console = platform::Console::make_default();
    platform::ConsoleErrorHandler errors(*console);
    platform::Workspace tables(errors);
    platform::Env env{*console, errors, tables};
    status = app::run_and_close(tables, [&env, &notices] { app::patmap(env, notices); }, why);
  } catch (const std::exception& failure) {  // before any table was open
    status = 2;
    why = std::string("unexpected failure: ") + failure.what();
  }  // the console gives the terminal back here
  for (const std::string& notice : notices) std::fprintf(stderr, "patmap: %s\n", notice.c_str());
  if (status != 0) std::fprintf(stderr, "patmap: run ended: %s\n", why.c_str());
  return status;
}
