// How the platform reports an error, and how a run ends early.
//
// An operation that meets an error (a value too wide for its field, a file
// that cannot be opened, a malformed table file) hands an Error to the
// ErrorHandler it was given. The handler either returns, which means "Ignore"
// (the operation then goes on as documented for that error), or throws
// RunEnded, which unwinds to the program's main, where every open table is
// closed properly before the process exits.
#pragma once

#include <csignal>
#include <exception>
#include <string>
#include <utility>

namespace patmap::platform {

struct Error {
  Error() = default;
  Error(std::string message, std::string subject, std::string source = "")
      : message(std::move(message)), subject(std::move(subject)), source(std::move(source)) {}

  std::string message;  // what went wrong, e.g. "value too wide for its field"
  std::string subject;  // the file or field concerned, e.g. "ti.dbf, field APPLNR"
  // Where a failure that can repeat comes from: the file that cannot be
  // created, written, opened or read, or is malformed ("ti.dbf"), or the file
  // and field of a table that lacks a field ("vos.dbf, field IPC"). Once such
  // an error is answered with Ignore, the errors of the same source in the
  // same phase only follow from it and are not asked again. Empty for an
  // error that is asked every time it happens (a value too wide for its
  // field is the analyst's record of the batch).
  std::string source;
};

class ErrorHandler {
 public:
  virtual ~ErrorHandler() = default;
  // Reports `error`. Returns when the user chooses Ignore; throws RunEnded
  // when the run is to end.
  virtual void report(const Error& error) = 0;
  // A new phase of the run begins: a source answered with Ignore before is
  // asked about again when it fails anew.
  virtual void begin_phase() {}
  // The run is ending and its tables are being closed: from now on nothing is
  // asked, and what goes wrong is only told (ConsoleErrorHandler keeps it for
  // standard error).
  virtual void stop_asking() {}
};

// Thrown to end the run in an orderly way: by Quit in the error question
// (status 1), by Ctrl-C (status 130), SIGTERM (143), SIGHUP (129) or SIGPIPE
// (141), or when standard input ends while a key is awaited (status 130).
class RunEnded : public std::exception {
 public:
  RunEnded(int status, std::string why) : status_(status), why_(std::move(why)) {}
  int status() const { return status_; }
  const char* what() const noexcept override { return why_.c_str(); }

 private:
  int status_;
  std::string why_;
};

// An ErrorHandler that always ignores: for callers that have nobody to ask.
class IgnoringErrorHandler : public ErrorHandler {
 public:
  void report(const Error&) override {}
};

// Ctrl-C, and the signals that ask a program to end (SIGTERM, SIGHUP when
// the terminal goes away, SIGPIPE when the reader of the output has gone).
// The signal handler only notes the signal; the program calls check_break()
// at safe points (per block of a page, per record read or written, in key
// waits), which throws RunEnded(128 + the signal's number) once one has come,
// so every table is closed properly. SIGXFSZ is ignored, so a write past the
// file-size limit fails (EFBIG) and is reported like any failed write.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
void install_break_handler();
// The stop signal that came, 0 for none.
int break_signal();
// Notes `signal` as the handler does (for tests); 0 takes the note back.
void request_break(int signal = 2);
void check_break();

}  // namespace patmap::platform
