// The text console: a screen of 25 rows by 80 columns with a cursor, behind
// one interface with two backends. The terminal backend draws with ANSI
// sequences and reads keys in raw mode; the headless backend (used when
// standard input or output is not a terminal, and in tests) reads keys as
// bytes from an input stream and writes what is shown as plain lines. On a
// terminal smaller than the screen the keys are read as the terminal backend
// reads them and what is shown is written as the headless backend's lines.
//
// The plain lines are the record of the run: every text written or printed,
// every prompt, and every answer taken, on a line of its own (the value an
// entry took, the key that answered a question or a key wait).
//
// Keys: Enter (CR or LF), Esc (0x1B), any other byte typed as itself. When the
// input ends while a key is awaited, the run ends (RunEnded, status 130): end
// of input is never taken as a key.
#pragma once

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace patmap::platform {

class EchoFile;

class Console {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  virtual ~Console() = default;

  // The terminal backend when standard input and output are both terminals,
  // the headless one on stdin/stdout otherwise. A terminal smaller than
  // kColumns x kRows (as it tells its size at the start) gets the plain
  // lines, after a line on standard error that says so.
  static std::unique_ptr<Console> make_default();
  // A headless console reading keys from `in` and writing lines to `out`.
  static std::unique_ptr<Console> make_headless(std::FILE* in, std::FILE* out);

  // Clears the screen; the cursor goes to row 0, column 0.
  virtual void clear() = 0;
  // Writes `text` at `row`, `col`; the cursor ends just after it. Text that
  // runs past the last column goes on at the start of the next row, and the
  // screen scrolls up when that is past the bottom row.
  virtual void write_at(int row, int col, std::string_view text) = 0;
  virtual int cursor_row() const = 0;
  virtual int cursor_col() const = 0;
  virtual void set_cursor(int row, int col) = 0;
  // Clears `row` from `col` to its end; the cursor does not move.
  virtual void clear_row_from(int row, int col) = 0;
  // The 80 characters that `row` shows now.
  virtual std::string row_text(int row) const = 0;
  // Prints a line: a new line (the cursor goes to column 0 of the next row,
  // the screen scrolls up at the bottom), then `text`; the same line goes into
  // the echo file, when one is on.
  virtual void print_line(std::string_view text) = 0;
  // A line for the record of the run that is no part of the screen: the
  // headless console writes it among its plain lines; the terminal shows
  // nothing, as the next screen would wipe it at once (tell the user once
  // the terminal is given back instead).
  virtual void note(std::string_view) {}
  // Waits for one key after showing `prompt` on a new line. The plain lines
  // show the key: a typed character as itself, "<Enter>", "<Esc>",
  // "<Backspace>", another control byte as \xHH.
  virtual void wait_key(std::string_view prompt = "Press any key to continue ... ") = 0;

  // Single-field entry of a one-character text at `row`, `col`, showing
  // `value`. Enter takes the shown value, Esc keeps `value`, a typed
  // character replaces the shown one and ends the entry at once.
  virtual std::string edit_char(int row, int col, std::string_view value) = 0;
  // Single-field entry of a whole number in `width` positions at `row`, `col`,
  // showing `value` right-aligned. Digits and a minus sign edit it, a point is
  // not taken, Enter takes the shown number, Esc keeps `value`, typing past
  // the last position ends the entry. The first digit or minus sign clears
  // the field and typing goes on from its left end; Backspace (terminal only)
  // takes back the last character typed.
  virtual long long edit_number(int row, int col, int width, long long value) = 0;

  // Shows an error of the platform and asks Quit or Ignore ("q" or "i", either
  // case; other keys are not taken). Returns true for Ignore, false for Quit.
  // The message takes the top rows, broken between words where it is wider
  // than a row (at most four rows: a longer one is shortened in the middle,
  // so its end stays), and the question the row below; the rows are given
  // back afterwards. The plain lines show the whole message, the question
  // and the key that answered it, as typed.
  // When the input ends the run ends (RunEnded, status 130), as at every key
  // wait: end of input is never taken as Ignore.
  virtual bool ask_ignore(const Error& error) = 0;

  // The echo file that printed lines also go to; nullptr for none.
  virtual void set_echo(EchoFile* echo) = 0;

  // Gives the terminal back while a child program runs, and takes it again.
  virtual void suspend() = 0;
  virtual void resume() = 0;
};

// The platform's default error handler: asks on the console; Quit ends the run
// (RunEnded, status 1). An error whose source was answered with Ignore in the
// same phase is not asked again, only counted. Once Quit is answered, or the
// run is ending otherwise, it asks nothing more: each source is kept once as a
// line for standard error, to be printed when the terminal is given back.
class ConsoleErrorHandler : public ErrorHandler {
 public:
  explicit ConsoleErrorHandler(Console& console) : console_(console) {}
  void report(const Error& error) override;
  void begin_phase() override { ignored_.clear(); }
  void stop_asking() override { asking_ = false; }
  // The reports made once asking had stopped, one line each (one per source).
  const std::vector<std::string>& unasked() const { return unasked_; }
  // Per source, in the order first met, how many of its errors were not asked
  // because it had been answered with Ignore in that phase.
  const std::vector<std::pair<std::string, long>>& repeats() const { return repeats_; }

 private:
  Console& console_;
  bool asking_ = true;
  std::set<std::string> ignored_;  // sources answered with Ignore in this phase
  std::set<std::string> told_;     // sources kept in unasked_
  std::vector<std::string> unasked_;
  std::vector<std::pair<std::string, long>> repeats_;
};

}  // namespace patmap::platform
