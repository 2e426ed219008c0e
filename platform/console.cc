#include "platform/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/console_screen.h"
#include "platform/echo.h"
#include "platform/text.h"

namespace patmap::platform {

std::unique_ptr<Console> Console::make_default() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return make_headless_console(stdin, stdout);
  // The screen is drawn for 80 x 25: on a smaller terminal it would wrap and
  // scroll into a jumble, so the plain lines are shown there instead. A size
  // the terminal does not tell (0) is taken as large enough.
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row < kRows || size.ws_col < kColumns)) {
    // "\xC3\x97" is the multiplication sign in UTF-8.
    std::fputs("patmap needs a terminal of at least 80 \xC3\x97 25; showing plain lines\n", stderr);
    return make_plain_terminal_console();
  }
  return make_terminal_console();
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

// A key as the plain lines show it: a typed character as itself, Enter, Esc
// and Backspace by name, another control byte as \xHH.
std::string key_shown(int k) {
  switch (k) {
    case kKeyEnter:
      return "<Enter>";
    case kKeyEsc:
      return "<Esc>";
    case kKeyBackspace:
      return "<Backspace>";
    default:
      return escaped(std::string(1, static_cast<char>(k)));
  }
}

// The most rows an error message takes above its question.
constexpr std::size_t kMessageRows = 4;

// `text` in rows of the screen's width, broken at the last blank that fits;
// a word longer than a row is broken where the row ends.
std::vector<std::string> wrapped(std::string_view text) {
  const std::size_t width = Console::kColumns;
  std::vector<std::string> rows;
  while (text.size() > width) {
    std::size_t cut = text.substr(0, width + 1).rfind(' ');
    const std::size_t next_word = cut == std::string_view::npos ? 0 : cut + 1;
    const std::size_t word_end = std::min(text.find(' ', next_word), text.size());
    if (cut == std::string_view::npos || cut == 0 || word_end - next_word > width) {
      rows.emplace_back(text.substr(0, width));
      text.remove_prefix(width);
    } else {
      rows.emplace_back(text.substr(0, cut));
      text.remove_prefix(cut + 1);
    }
  }
  if (!text.empty() || rows.empty()) rows.emplace_back(text);
  return rows;
}

// `message` in at most kMessageRows rows. A longer one is shortened in the
// middle, so that its end, which names the file, stays.
std::vector<std::string> message_rows(std::string_view message) {
  std::vector<std::string> rows = wrapped(message);
  const std::string_view gap = " ... ";
  // As many characters as the rows hold, fewer while breaks between words
  // waste room.
  for (std::size_t keep = std::min(kMessageRows * Console::kColumns - gap.size(), message.size() - 1);
       rows.size() > kMessageRows; keep -= std::min<std::size_t>(keep, 8)) {
    const std::size_t head = keep / 2;
    rows = wrapped(std::string(message.substr(0, head)) + std::string(gap) +
                   std::string(message.substr(message.size() - (keep - head))));
  }
  return rows;
}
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
  // The key taken goes on a line of its own, as the answers of the entries
  // do; the screen shows nothing of it.
  show_line(key_shown(key()));
  check_break();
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
  // The question takes the rows at the top that its message needs and the row
  // below them, and gives them back afterwards.
  const std::string message = error.subject.empty() ? error.message : error.message + ": " + error.subject;
  const std::string question = "Quit or Ignore? (q/i) ";
  const std::vector<std::string> rows = message_rows(message);
  const int used = static_cast<int>(rows.size()) + 1;
  Row saved[kMessageRows + 1];
  for (int r = 0; r < used; ++r) std::copy(std::begin(screen_[r]), std::end(screen_[r]), saved[r]);
  int saved_row = row_, saved_col = col_;

  for (int r = 0; r < used; ++r) std::fill(std::begin(screen_[r]), std::end(screen_[r]), Cell{});
  for (int r = 0; r + 1 < used; ++r) {
    const std::string& text = rows[static_cast<std::size_t>(r)];
    for (std::size_t i = 0; i < text.size(); ++i) screen_[r][i].ch = text[i];
  }
  Row& question_row = screen_[used - 1];
  for (std::size_t i = 0; i < question.size(); ++i) question_row[i].ch = question[i];
  // The plain lines keep the whole message.
  show_line(message);
  show_line(question);
  row_ = used - 1;
  col_ = static_cast<int>(question.size());
  refresh();

  bool ignore = false;
  int k = 0;
  while (true) {
    k = key();
    if (k == 'q' || k == 'Q') break;
    if (k == 'i' || k == 'I') {
      ignore = true;
      break;
    }
  }
  show_line(key_shown(k));
  for (int r = 0; r < used; ++r) std::copy(std::begin(saved[r]), std::end(saved[r]), screen_[r]);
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
