// Running a command line and waiting for it to end.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace patmap::platform {

class Console;

// What became of a command line. A "del" always ends with status 0.
struct CommandResult {
  enum Outcome {
    kEnded,       // the program ran and ended with `status`
    kSignalled,   // the program was ended by the signal `status`
    kNotFound,    // no program of that name (see find_program)
    kNotStarted,  // found, but the system would not start it, for `reason`
  };
  Outcome outcome = kEnded;
  int status = 0;
  std::string reason;
};

// Where a program named `name` is started from: the current folder first,
// then each folder of PATH; a name holding "/" is taken as the path itself.
// "" when there is no regular, executable file of that name.
std::string find_program(const std::string& name);

// The command interpreter the program runs its command lines through.
class Shell {
 public:
  // "del" works on the folder of `fs`; `console` (may be null) is given up
  // to a program for as long as it runs.
  Shell(FileSystem& fs, Console* console) : fs_(fs), console_(console) {}

  // Splits `line` into words at blanks and tabs. When the first word is "del"
  // or "erase" (any case), deletes the regular files of the current folder
  // whose names match each further word as a pattern ("*" and "?", letters
  // compared without regard to case). Otherwise the first word, without
  // enclosing double quotes, names a program looked up by find_program; it is
  // started directly (never through a shell) with the further words as its
  // arguments, and waited for. Nothing is reported here: a program that
  // cannot be started or ends with a non-zero status only shows in the result.
  CommandResult run(std::string_view line);

 private:
  FileSystem& fs_;
  Console* console_;
};

}  // namespace patmap::platform
