// The terminal console: keys read in raw mode, the screen model drawn with
// ANSI sequences (on a terminal too small for the screen, written as plain
// lines instead). The terminal's settings are given back whatever way the
// run ends: by the destructor, at exit, and from the handlers of the signals
// that end the process.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/console_screen.h"

namespace patmap::platform {

namespace {

// State the signal handlers and the exit handler read: plain data only.
struct termios g_saved;
volatile std::sig_atomic_t g_raw = 0;
// What is written when the terminal is given back (attributes reset, cursor
// shown and put on the line below the program's screen). Two buffers, so
// that a handler never reads one that is being rewritten.
char g_leave[2][64];
volatile std::sig_atomic_t g_leave_len[2] = {0, 0};
volatile std::sig_atomic_t g_leave_current = 0;

// SIGINT, SIGTERM and SIGHUP are not among them: they end the run in an
// orderly way (install_break_handler), and the destructor gives the terminal back.
constexpr int kFatalSignals[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

void write_all(const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(STDOUT_FILENO, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
}

// Async-signal-safe.
void give_back_terminal() {
  if (!g_raw) return;
  g_raw = 0;
  int i = g_leave_current;
  write_all(g_leave[i], static_cast<std::size_t>(g_leave_len[i]));
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
}

extern "C" void give_back_at_exit() { give_back_terminal(); }

extern "C" void on_fatal_signal(int sig) {
  int saved_errno = errno;
  give_back_terminal();
  errno = saved_errno;
  // The handler was installed to run once (SA_RESETHAND) and without
  // blocking its signal (SA_NODEFER): this raise takes the default action.
  std::raise(sig);
}

// Leaves the cursor at the start of the row below `bottom`, the last row in use.
void set_leave_sequence(int bottom) {
  int next = 1 - g_leave_current;
  int n = std::snprintf(g_leave[next], sizeof g_leave[next], "\x1b[0m\x1b[?25h\x1b[%d;1H\r\n", bottom + 1);
  g_leave_len[next] = std::clamp(n, 0, static_cast<int>(sizeof g_leave[next]) - 1);
  g_leave_current = next;
}

class TerminalConsole : public ScreenConsole {
 public:
  // `plain`: the screen is not drawn; what is shown goes to standard output
  // as plain lines, and the terminal is given back with nothing to undo.
  explicit TerminalConsole(bool plain) : plain_(plain) {
    std::fflush(stdout);
    ::tcgetattr(STDIN_FILENO, &g_saved);
    int n = plain ? 0 : std::snprintf(g_leave[0], sizeof g_leave[0], "\x1b[0m\x1b[?25h");
    g_leave_len[0] = n;
    g_leave_current = 0;
    static bool registered = false;
    if (!registered) {
      std::atexit(give_back_at_exit);
      registered = true;
    }
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &action, &previous_[i]);
    enter_raw();
  }

  ~TerminalConsole() override {
    give_back_terminal();
    for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &previous_[i], nullptr);
  }

  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void suspend() override {
    std::fflush(stdout);
    give_back_terminal();
  }

  void resume() override {
    std::fflush(stdout);
    enter_raw();
    full_redraw_ = true;
    refresh();
  }

  void note(std::string_view text) override {
    if (plain_) show_line(text);
  }

 protected:
  void show_line(std::string_view text) override {
    if (plain_) write_plain_line(stdout, text);
  }

  void refresh() override {
    if (plain_) return;
    std::string out;
    if (full_redraw_ || cleared_ || scrolled_ >= kRows) {
      out += "\x1b[0m\x1b[r\x1b[H\x1b[2J";
      for (auto& row : shown_) std::fill(std::begin(row), std::end(row), Cell{});
      full_redraw_ = false;
    } else if (scrolled_ > 0) {
      out += "\x1b[0m\x1b[" + std::to_string(scrolled_) + "S";
      for (int r = 0; r < kRows; ++r) {
        if (r + scrolled_ < kRows)
          std::copy(std::begin(shown_[r + scrolled_]), std::end(shown_[r + scrolled_]), shown_[r]);
        else
          std::fill(std::begin(shown_[r]), std::end(shown_[r]), Cell{});
      }
    }
    scrolled_ = 0;
    cleared_ = false;

    int bottom = row_;
    for (int r = 0; r < kRows; ++r) {
      const Row& want = screen_[r];
      int used = kColumns;
      while (used > 0 && want[used - 1] == Cell{}) --used;
      if (used > 0) bottom = std::max(bottom, r);
      if (std::equal(std::begin(want), std::end(want), std::begin(shown_[r]))) continue;
      out += "\x1b[" + std::to_string(r + 1) + ";1H";
      bool field = false;
      for (int c = 0; c < used; ++c) {
        if (want[c].field != field) {
          field = want[c].field;
          out += field ? "\x1b[7m" : "\x1b[0m";
        }
        unsigned char ch = static_cast<unsigned char>(want[c].ch);
        // Control bytes would act on the terminal instead of showing.
        out += (ch < 0x20 || ch == 0x7F) ? '?' : static_cast<char>(ch);
      }
      if (field) out += "\x1b[0m";
      // At the last column the cursor waits to wrap, and erasing from there
      // would take the last character.
      if (used < kColumns) out += "\x1b[K";
      std::copy(std::begin(want), std::end(want), shown_[r]);
    }
    out += "\x1b[" + std::to_string(row_ + 1) + ";" + std::to_string(col_ + 1) + "H";
    write_all(out.data(), out.size());
    set_leave_sequence(bottom);
  }

  int read_key() override {
    while (true) {
      int b = pending_;
      pending_ = -1;
      if (b < 0) b = read_byte(-1);
      if (b < 0) return kKeyEnd;
      if (b == '\r' || b == '\n') return kKeyEnter;
      if (b == 0x7F || b == 0x08) return kKeyBackspace;
      if (b == 0x1B) {
        int next = read_byte(kSequenceWaitMs);
        if (next == kTimedOut) return kKeyEsc;
        if (next < 0) return kKeyEnd;
        if (next == '[' || next == 'O') {
          skip_sequence(next);
          continue;  // cursor and function keys: not editing keys here
        }
        pending_ = next;
        return kKeyEsc;
      }
      if (b < 0x20) continue;  // other control keys are not typed characters
      return b;
    }
  }

 private:
  static constexpr int kTimedOut = -2;
  static constexpr int kSequenceWaitMs = 50;

  void enter_raw() {
    struct termios raw = g_saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    // ISIG stays on so that Ctrl-C raises SIGINT; Ctrl-Z would stop the
    // program with the terminal still raw, so it is switched off.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    g_raw = 1;
  }

  // One byte of input; kTimedOut when `timeout_ms` (not -1) passes first, -1
  // at the end of the input. Ctrl-C is noticed while waiting.
  int read_byte(int timeout_ms) {
    int waited = 0;
    while (true) {
      check_break();
      pollfd p{STDIN_FILENO, POLLIN, 0};
      int slice = timeout_ms < 0 ? 250 : std::max(0, timeout_ms - waited);
      int r = ::poll(&p, 1, slice);
      if (r < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (r == 0) {
        waited += slice;
        if (timeout_ms >= 0 && waited >= timeout_ms) return kTimedOut;
        continue;
      }
      unsigned char c = 0;
      ssize_t n = ::read(STDIN_FILENO, &c, 1);
      if (n == 1) return c;
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return -1;
    }
  }

  void skip_sequence(int introducer) {
    if (introducer == 'O') {
      read_byte(kSequenceWaitMs);
      return;
    }
    for (int i = 0; i < 16; ++i) {
      int b = read_byte(kSequenceWaitMs);
      if (b < 0 || (b >= 0x40 && b <= 0x7E)) return;
    }
  }

  const bool plain_;
  Row shown_[kRows];
  bool full_redraw_ = true;
  int pending_ = -1;
  struct sigaction previous_[kSignalCount] {};
};

}  // namespace

std::unique_ptr<Console> make_terminal_console() { return std::make_unique<TerminalConsole>(false); }
std::unique_ptr<Console> make_plain_terminal_console() { return std::make_unique<TerminalConsole>(true); }

}  // namespace patmap::platform
