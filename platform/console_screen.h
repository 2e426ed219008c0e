// The part of the console that both backends share: the 25 x 80 screen model
// with its cursor, and the entry, key-wait and error-question logic on top of
// it. A backend supplies the keys and shows the model.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace patmap::platform {

// Keys as a backend delivers them: a typed byte (0-255) or one of these.
enum Key : int {
  kKeyEnd = -1,  // the input has ended
  kKeyEnter = 256,
  kKeyEsc,
  kKeyBackspace,
};

class ScreenConsole : public Console {
 public:
  void clear() override;
  void write_at(int row, int col, std::string_view text) override;
  int cursor_row() const override { return row_; }
  int cursor_col() const override { return col_; }
  void set_cursor(int row, int col) override;
  void clear_row_from(int row, int col) override;
  std::string row_text(int row) const override;
  void print_line(std::string_view text) override;
  void wait_key(std::string_view prompt) override;
  std::string edit_char(int row, int col, std::string_view value) override;
  long long edit_number(int row, int col, int width, long long value) override;
  bool ask_ignore(const Error& error) override;
  void set_echo(EchoFile* echo) override { echo_ = echo; }

 protected:
  ScreenConsole();

  // A line of what is shown, for a backend that writes plain lines.
  virtual void show_line(std::string_view text) = 0;
  // Brings the display in line with the model.
  virtual void refresh() = 0;
  // The next key, or kKeyEnd. Calls check_break() when a wait is interrupted.
  virtual int read_key() = 0;

  struct Cell {
    char ch = ' ';
    bool field = false;  // part of the entry field being edited (shown highlighted)
    bool operator==(const Cell&) const = default;
  };
  using Row = Cell[kColumns];

  Row screen_[kRows];
  int row_ = 0;
  int col_ = 0;
  // What happened to the model since the backend last looked: rows scrolled
  // off the top, and whether it was cleared.
  int scrolled_ = 0;
  bool cleared_ = false;

 private:
  void put(std::string_view text);
  void next_row();
  void scroll();
  void draw_field(int row, int col, std::string_view text, bool editing);
  void notice(std::string_view text);
  int key();

  EchoFile* echo_ = nullptr;
};

std::unique_ptr<Console> make_terminal_console();
// Keys read from the terminal as the terminal console reads them (raw mode,
// one key at a time, Ctrl-C still a signal), and what is shown written as
// the headless console's plain lines: for a terminal too small for the screen.
std::unique_ptr<Console> make_plain_terminal_console();
std::unique_ptr<Console> make_headless_console(std::FILE* in, std::FILE* out);

// Writes `text` and a line end to `out` at once: one of the plain lines.
void write_plain_line(std::FILE* out, std::string_view text);

}  // namespace patmap::platform
