// Running a command line and waiting for it to end.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/file_system.h"

namespace patmap::platform {

class Console;

// What became of a command line. A "del" always ends with status 0.
struct CommandResult {
  enum Outcome {
    kEnded,       // the program ran and ended with `status`
    kSignalled,   // the program was ended by the signal `status`
    kNotFound,    // no program of that name (see ProgramLookup)
    kNotStarted,  // found, but the system would not start it, for `reason`
  };
  Outcome outcome = kEnded;
  int status = 0;
  std::string reason;
};

// Where the shell finds the program a command line names, in the current
// folder or beyond it. A test gives a lookup of its own.
class ProgramLookup {
 public:
  virtual ~ProgramLookup() = default;

  // The system's lookup: the current folder first, then each folder of PATH;
  // a name holding "/" is taken as the path itself.
  static ProgramLookup& system();

  // Where a program named `name` is started from; "" when there is no
  // regular, executable file of that name.
  virtual std::string find(const std::string& name) = 0;
};

// The command interpreter the program runs its command lines through.
class Shell {
 public:
  // Works on the folder of `fs`; a file that cannot be deleted goes to
  // `errors`; `console` (may be null) is given up to a program for as long
  // as it runs; programs are found through `programs`.
  Shell(FileSystem& fs, ErrorHandler& errors, Console* console, ProgramLookup& programs = ProgramLookup::system())
      : fs_(fs), errors_(errors), console_(console), programs_(programs) {}

  // Deletes every entry of the current folder whose name `rule` accepts,
  // whatever it is (a file, a link itself, a FIFO), but a folder. An entry
  // that cannot be deleted, or a folder that cannot be read, is reported to
  // the error handler with the system's reason.
  void del(const std::function<bool(std::string_view name)>& rule);

  // Splits `line` into words at blanks and tabs. When the first word is "del"
  // or "erase" (any case), deletes as del() does the entries whose names match
  // a further word as a pattern ("*" and "?", letters compared without regard
  // to case; a pattern holding a path matches nothing). Otherwise the first
  // word, without enclosing double quotes, names a program found by the
  // lookup; it is started directly (never through a shell) with the
  // further words as its arguments, with the default action for SIGPIPE and
  // SIGXFSZ and no signal blocked, and waited for. A stop signal that comes
  // meanwhile is passed on to it, and once it has ended the run ends
  // (check_break). Nothing else is reported here: a program that cannot be
  // started or ends with a non-zero status only shows in the result.
  CommandResult run(std::string_view line);

  // Why the program `name` cannot be started here, as the rest of a sentence
  // that begins with the name: "was not found", "cannot be run here: it is
  // not a program of this system", ... "" when the lookup finds a regular
  // file, executable for this user, that begins as a program of this system
  // does (an ELF header or "#!").
  std::string why_not_startable(const std::string& name);

 private:
  FileSystem& fs_;
  ErrorHandler& errors_;
  Console* console_;
  ProgramLookup& programs_;
};

}  // namespace patmap::platform
