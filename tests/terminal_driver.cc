// A small program on the terminal console, run by terminal_test under a
// pseudo-terminal. Modes:
//   entry      a one-character entry and a number entry, then the answers
//   abort      ends by abort() while the terminal is raw
//   shell CMD  runs CMD through the shell, then a one-character entry
// Every mode first shows "Question? " and then waits for keys, so the test
// can interrupt it there (Ctrl-C, a signal).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/shell.h"

using namespace patmap::platform;

int main(int argc, char** argv) {
  install_break_handler();
  const std::string mode = argc > 1 ? argv[1] : "entry";
  std::string answer;
  long long number = 0;
  try {
    auto console = Console::make_default();
    console->clear();
    if (mode == "shell" && argc > 2) {
      IgnoringErrorHandler ignore;
      Shell shell(FileSystem::posix(), ignore, console.get());
      shell.run(argv[2]);
    }
    console->write_at(15, 2, "Question? ");
    if (mode == "abort") std::abort();
    answer = console->edit_char(15, 12, "Y");
    if (mode == "entry") number = console->edit_number(16, 48, 10, 1);
  } catch (const RunEnded& e) {
    std::printf("ended %d\n", e.status());
    return e.status();
  }
  std::printf("answer=%s number=%lld\n", answer.c_str(), number);
  return 0;
}
