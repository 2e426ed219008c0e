#include "platform/console.h"

#include <unistd.h>

#include <algorithm>

#include "platform/console_screen.h"
#include "platform/echo.h"
#include "platform/text.h"

namespace patmap::platform {

std::unique_ptr<Console> Console::make_default() {
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) return make_terminal_console();
  return make_headless_console(stdin, stdout);
}

std::unique_ptr<Console> Console::make_headless(std::FILE* in, std::FILE* out) {
  return make_headless_console(in, out);
}

void ConsoleErrorHandler::report(const Error& error) {
  const std::string line = error.subject.empty() ? error.message : error.message + ": " + error.subject;
  if (!asking_) {
    if (error.source.empty() || told_.insert(error.source).second) unasked_.push_back(line);
    return;
  }
  if (!error.source.empty() && ignored_.count(error.source) > 0) {
    auto it = std::find_if(repeats_.begin(), repeats_.end(), [&](const auto& r) { return r.first == error.source; });
    if (it == repeats_.end())
      repeats_.emplace_back(error.source, 1);
    else
      ++it->second;
    return;
  }
  if (console_.ask_ignore(error)) {
    if (!error.source.empty()) ignored_.insert(error.source);
    return;
  }
  // The run ends: whatever fails while its tables are closed is only told,
  // and this source has been told already by the end of the run.
  asking_ = false;
  if (!error.source.empty()) told_.insert(error.source);
  throw RunEnded(1, line);
}

namespace {
int clamp_row(int row) { return std::clamp(row, 0, Console::kRows - 1); }
int clamp_col(int col) { return std::clamp(col, 0, Console::kColumns - 1); }
}  // namespace

ScreenConsole::ScreenConsole() { cleared_ = true; }

void ScreenConsole::clear() {
  for (auto& row : screen_) std::fill(std::begin(row), std::end(row), Cell{});
  row_ = col_ = 0;
  scrolled_ = 0;
  cleared_ = true;
  refresh();
}

void ScreenConsole::write_at(int row, int col, std::string_view text) {
  row_ = clamp_row(row);
  col_ = clamp_col(col);
  put(text);
  show_line(text);
  refresh();
}

void ScreenConsole::set_cursor(int row, int col) {
  row_ = clamp_row(row);
  col_ = clamp_col(col);
  refresh();
}

void ScreenConsole::clear_row_from(int row, int col) {
  Row& r = screen_[clamp_row(row)];
  std::fill(std::begin(r) + clamp_col(col), std::end(r), Cell{});
  refresh();
}

std::string ScreenConsole::row_text(int row) const {
  std::string text;
  for (const Cell& c : screen_[clamp_row(row)]) text += c.ch;
  return text;
}

void ScreenConsole::print_line(std::string_view text) {
  next_row();
  put(text);
  show_line(text);
  if (echo_ != nullptr) echo_->print(text);
  refresh();
}

void ScreenConsole::wait_key(std::string_view prompt) {
  next_row();
  put(prompt);
  show_line(prompt);
  refresh();
  key();
}

// A typed character replaces the shown one and ends the entry at once: the
// field is full, and no confirmation is asked for.
std::string ScreenConsole::edit_char(int row, int col, std::string_view value) {
  row = clamp_row(row);
  col = clamp_col(col);
  std::string shown = value.empty() ? std::string(" ") : std::string(value.substr(0, 1));
  std::string result;
  draw_field(row, col, shown, true);
  while (true) {
    row_ = row;
    col_ = col;
    refresh();
    int k = key();
    if (k == kKeyEnter) {
      result = shown;
      break;
    }
    if (k == kKeyEsc) {
      result = std::string(value);
      shown = value.empty() ? std::string(" ") : std::string(value.substr(0, 1));
      break;
    }
    if (k >= 0 && k <= 255) {
      shown = std::string(1, static_cast<char>(k));
      result = shown;
      break;
    }
    // Backspace and other editing keys have nothing to do in a one-position field.
  }
  draw_field(row, col, shown, false);
  // The line shows the answer, not the default, so a log of the run says
  // what it did.
  show_line(shown);
  row_ = row;
  col_ = clamp_col(col + 1);
  refresh();
  // A stop noted while the answer was shown (a reader of the output that went
  // away) ends the run before the answer is acted on.
  check_break();
  return result;
}

// The number field starts out showing the default right-aligned, with the
// cursor on its first position. The first digit or minus sign clears the field
// and typing goes on from the left; Backspace takes back the last character
// typed. Typing into the last position ends the entry, as if Enter had been
// pressed. Enter takes the number shown (the default when nothing was typed);
// Esc keeps the original value. A point and every other character are not
// taken.
long long ScreenConsole::edit_number(int row, int col, int width, long long value) {
  row = clamp_row(row);
  col = clamp_col(col);
  width = std::clamp(width, 1, kColumns - col);
  std::string shown = str(static_cast<double>(value), width, 0);
  bool typed = false;
  int pos = 0;
  long long result = value;
  draw_field(row, col, shown, true);
  while (true) {
    row_ = row;
    col_ = col + std::min(pos, width - 1);
    refresh();
    int k = key();
    if (k == kKeyEnter) {
      if (typed) result = static_cast<long long>(val(shown));
      break;
    }
    if (k == kKeyEsc) break;
    if (k == kKeyBackspace) {
      if (typed && pos > 0) {
        shown[static_cast<std::size_t>(--pos)] = ' ';
        draw_field(row, col, shown, true);
      }
      continue;
    }
    if ((k >= '0' && k <= '9') || k == '-') {
      if (!typed) {
        shown.assign(static_cast<std::size_t>(width), ' ');
        typed = true;
      }
      shown[static_cast<std::size_t>(pos++)] = static_cast<char>(k);
      draw_field(row, col, shown, true);
      if (pos == width) {
        result = static_cast<long long>(val(shown));
        break;
      }
    }
  }
  shown = str(static_cast<double>(result), width, 0);
  draw_field(row, col, shown, false);
  show_line(shown);
  row_ = row;
  col_ = clamp_col(col + width);
  refresh();
  check_break();
  return result;
}

bool ScreenConsole::ask_ignore(const Error& error) {
  // The question takes the top two rows and gives them back afterwards.
  Row saved[2];
  std::copy(std::begin(screen_[0]), std::end(screen_[0]), saved[0]);
  std::copy(std::begin(screen_[1]), std::end(screen_[1]), saved[1]);
  int saved_row = row_, saved_col = col_;

  std::string message = error.subject.empty() ? error.message : error.message + ": " + error.subject;
  const std::string question = "Quit or Ignore? (q/i) ";
  for (int r = 0; r < 2; ++r) std::fill(std::begin(screen_[r]), std::end(screen_[r]), Cell{});
  for (std::size_t i = 0; i < message.size() && i < static_cast<std::size_t>(kColumns); ++i)
    screen_[0][i].ch = message[i];
  for (std::size_t i = 0; i < question.size(); ++i) screen_[1][i].ch = question[i];
  show_line(message);
  show_line(question);
  row_ = 1;
  col_ = static_cast<int>(question.size());
  refresh();

  bool ignore = false;
  while (true) {
    int k = key();
    if (k == 'q' || k == 'Q') break;
    if (k == 'i' || k == 'I') {
      ignore = true;
      break;
    }
  }
  std::copy(std::begin(saved[0]), std::end(saved[0]), screen_[0]);
  std::copy(std::begin(saved[1]), std::end(saved[1]), screen_[1]);
  row_ = saved_row;
  col_ = saved_col;
  refresh();
  check_break();
  return ignore;
}

void ScreenConsole::put(std::string_view text) {
  for (char c : text) {
    if (col_ >= kColumns) next_row();
    screen_[row_][col_++] = Cell{c, false};
  }
  if (col_ >= kColumns) next_row();
}

void ScreenConsole::next_row() {
  col_ = 0;
  if (row_ == kRows - 1)
    scroll();
  else
    ++row_;
}

void ScreenConsole::scroll() {
  for (int r = 1; r < kRows; ++r) std::copy(std::begin(screen_[r]), std::end(screen_[r]), screen_[r - 1]);
  std::fill(std::begin(screen_[kRows - 1]), std::end(screen_[kRows - 1]), Cell{});
  ++scrolled_;
}

void ScreenConsole::draw_field(int row, int col, std::string_view text, bool editing) {
  for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) < kColumns; ++i)
    screen_[row][col + static_cast<int>(i)] = Cell{text[i], editing};
}

void ScreenConsole::notice(std::string_view text) {
  next_row();
  put(text);
  show_line(text);
  refresh();
}

int ScreenConsole::key() {
  check_break();
  int k = read_key();
  if (k == kKeyEnd) {
    // End of input is never a key: taking it as Enter would answer the first
    // question with "yes" and delete every page file.
    notice("Standard input ended: the run stops.");
    throw RunEnded(130, "standard input ended");
  }
  return k;
}

}  // namespace patmap::platform
