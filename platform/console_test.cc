#include "platform/console.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/console_screen.h"
#include "platform/echo.h"
#include "platform/text.h"
#include "tests/support/errors.h"
#include "tests/support/memory_file_system.h"

using namespace patmap::platform;

namespace {

// A headless console whose keys are the bytes of `keys` (then end of input)
// and whose output is collected.
class Scripted {
 public:
  explicit Scripted(std::string_view keys) {
    in_ = std::tmpfile();
    std::fwrite(keys.data(), 1, keys.size(), in_);
    std::rewind(in_);
    out_ = open_memstream(&out_buf_, &out_len_);
    console = Console::make_headless(in_, out_);
  }
  ~Scripted() {
    console.reset();
    std::fclose(in_);
    std::fclose(out_);
    std::free(out_buf_);
  }
  std::string output() {
    std::fflush(out_);
    return std::string(out_buf_, out_len_);
  }
  // The keys not yet read.
  std::string rest() {
    std::string r;
    for (int c; (c = std::fgetc(in_)) != EOF;) r += static_cast<char>(c);
    return r;
  }

  std::unique_ptr<Console> console;

 private:
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  char* out_buf_ = nullptr;
  std::size_t out_len_ = 0;
};

}  // namespace

TEST(Console, OneCharacterEntry) {
  struct Case {
    std::string keys;
    std::string want;
    std::string rest;
  };
  const Case cases[] = {
      {"\r", "Y", ""}, {"\n", "Y", ""},    {"\x1b", "Y", ""}, {"y", "y", ""},
      {"Y", "Y", ""},  {"n\r", "n", "\r"},  // a typed character ends the entry at once
      {"N", "N", ""},  {" ", " ", ""},     {"7", "7", ""},    {"\r\n", "Y", "\n"},  // CR and LF are each an Enter
  };
  for (const auto& c : cases) {
    Scripted s(c.keys);
    EXPECT_EQ(s.console->edit_char(15, 51, "Y"), c.want) << c.keys;
    EXPECT_EQ(s.console->row_text(15)[51], c.want[0]) << c.keys;
    EXPECT_EQ(s.rest(), c.rest) << c.keys;
  }
}

TEST(Console, NumberEntry) {
  struct Case {
    std::string keys;
    long long want;
    std::string rest;
  };
  const Case cases[] = {
      {"\r", 1, ""},
      {"\x1b", 1, ""},
      {"25\r", 25, ""},
      {"0\r", 0, ""},
      {"-3\r", -3, ""},
      {"1.5\r", 15, ""},                     // a point is not taken
      {"x4\r", 4, ""},                       // nor a letter
      {"7\x1b", 1, ""},                      // Esc keeps the original value, also after typing
      {"12345678901\r", 1234567890, "1\r"},  // typing into the last position ends the entry
      {"-123456789x", -123456789, "x"},
      {"-\r", 0, ""},
  };
  for (const auto& c : cases) {
    Scripted s(c.keys);
    EXPECT_EQ(s.console->edit_number(16, 48, 10, 1), c.want) << c.keys;
    EXPECT_EQ(s.rest(), c.rest) << c.keys;
  }
}

TEST(Console, NumberFieldShowsItsValueRightAligned) {
  Scripted s("\r");
  s.console->edit_number(16, 48, 10, 1);
  EXPECT_EQ(s.console->row_text(16).substr(48, 10), "         1");
  EXPECT_EQ(s.output(), "         1\n");  // the field as the entry ends

  Scripted t("-42\r");
  t.console->edit_number(16, 48, 10, 1);
  EXPECT_EQ(t.console->row_text(16).substr(48, 10), "       -42");
  EXPECT_EQ(t.output(), "       -42\n");
}

namespace {
// Keys a headless stream cannot carry, for the editing keys of the terminal.
class KeyListConsole : public ScreenConsole {
 public:
  explicit KeyListConsole(std::deque<int> keys) : keys_(std::move(keys)) {}
  void suspend() override {}
  void resume() override {}

 protected:
  void show_line(std::string_view) override {}
  void refresh() override {}
  int read_key() override {
    if (keys_.empty()) return kKeyEnd;
    int k = keys_.front();
    keys_.pop_front();
    return k;
  }

 private:
  std::deque<int> keys_;
};
}  // namespace

TEST(Console, BackspaceTakesBackTheLastTypedCharacter) {
  KeyListConsole a({'1', '2', kKeyBackspace, '3', kKeyEnter});
  EXPECT_EQ(a.edit_number(16, 48, 10, 1), 13);
  KeyListConsole b({kKeyBackspace, kKeyEnter});  // nothing typed: the default stays
  EXPECT_EQ(b.edit_number(16, 48, 10, 1), 1);
  KeyListConsole c({kKeyBackspace, 'n'});  // not a typed character in the one-position field
  EXPECT_EQ(c.edit_char(15, 51, "Y"), "n");
}

namespace {
// The reader of the output goes away as the answer is shown.
class OutputGoneConsole : public KeyListConsole {
 public:
  using KeyListConsole::KeyListConsole;

 protected:
  void show_line(std::string_view) override { request_break(SIGPIPE); }
};
}  // namespace

TEST(Console, AStopNotedWhileTheAnswerIsShownEndsTheRunBeforeItIsActedOn) {
  const std::function<void(Console&)> entries[] = {
      [](Console& c) { c.edit_char(15, 51, "Y"); },
      [](Console& c) { c.edit_number(16, 48, 10, 1); },
      [](Console& c) { c.ask_ignore(Error("the file cannot be erased", "p1.htm")); },
  };
  for (const auto& entry : entries) {
    OutputGoneConsole console({'i', kKeyEnter});
    try {
      entry(console);
      ADD_FAILURE() << "the answer was given";
    } catch (const RunEnded& e) {
      EXPECT_EQ(e.status(), 128 + SIGPIPE);
    }
    request_break(0);
  }
}

TEST(Console, EndOfInputEndsTheRunAndIsNeverAKey) {
  for (std::string keys : {"", "12"}) {
    Scripted s(keys);
    try {
      s.console->edit_number(16, 48, 10, 1);
      ADD_FAILURE() << "entry returned at end of input";
    } catch (const RunEnded& e) {
      EXPECT_EQ(e.status(), 130);
    }
    EXPECT_NE(s.output().find("input ended"), std::string::npos);
  }
  Scripted c("");
  EXPECT_THROW(c.console->edit_char(15, 51, "Y"), RunEnded);
  Scripted w("");
  EXPECT_THROW(w.console->wait_key(), RunEnded);
}

// The key taken goes on a line of its own among the plain lines, as the
// answers of the entries do.
TEST(Console, WaitKeyPromptsOnANewLineAndTakesOneKey) {
  struct Case {
    std::string keys;
    std::string shown;
    std::string rest;
  };
  const Case cases[] = {
      {"\r\n", "<Enter>", "\n"}, {"\n", "<Enter>", ""}, {"\x1b", "<Esc>", ""},
      {"x\r", "x", "\r"},        {"Q", "Q", ""},        {" ", " ", ""},
      {"\t", "\\x09", ""},
  };
  for (const auto& c : cases) {
    Scripted s(c.keys);
    s.console->write_at(22, 3, "abc");
    s.console->wait_key();
    EXPECT_EQ(s.console->row_text(23).substr(0, 31), "Press any key to continue ...  ") << c.keys;
    EXPECT_EQ(s.console->row_text(24), std::string(80, ' ')) << c.keys;  // the screen shows nothing of the key
    EXPECT_EQ(s.console->cursor_row(), 23);
    EXPECT_EQ(s.console->cursor_col(), 30);
    EXPECT_EQ(s.rest(), c.rest) << c.keys;
    EXPECT_EQ(s.output(), "abc\nPress any key to continue ... \n" + c.shown + "\n") << c.keys;
  }
}

TEST(Console, ScreenModel) {
  Scripted s("");
  Console& c = *s.console;
  c.write_at(15, 2, "Run");
  EXPECT_EQ(c.cursor_row(), 15);
  EXPECT_EQ(c.cursor_col(), 5);
  c.clear_row_from(15, 3);
  EXPECT_EQ(c.row_text(15), "  R" + std::string(77, ' '));
  EXPECT_EQ(c.cursor_col(), 5);  // clearing does not move the cursor

  c.print_line("line");  // a new line, then the text
  EXPECT_EQ(c.row_text(16).substr(0, 5), "line ");
  EXPECT_EQ(c.cursor_row(), 16);
  EXPECT_EQ(c.cursor_col(), 4);

  c.write_at(24, 0, "bottom");
  c.print_line("next");  // at the bottom row the screen scrolls up
  EXPECT_EQ(c.row_text(23).substr(0, 6), "bottom");
  EXPECT_EQ(c.row_text(24).substr(0, 5), "next ");
  EXPECT_EQ(c.row_text(15).substr(0, 5), "line ");
  EXPECT_EQ(c.cursor_row(), 24);

  c.write_at(3, 75, "0123456789");  // past the last column it goes on in the next row
  EXPECT_EQ(c.row_text(3).substr(75), "01234");
  EXPECT_EQ(c.row_text(4).substr(0, 5), "56789");
  EXPECT_EQ(c.cursor_row(), 4);
  EXPECT_EQ(c.cursor_col(), 5);

  c.clear();
  EXPECT_EQ(c.cursor_row(), 0);
  EXPECT_EQ(c.cursor_col(), 0);
  EXPECT_EQ(c.row_text(24), std::string(80, ' '));

  EXPECT_EQ(s.output(), "Run\nline\nbottom\nnext\n0123456789\n");
}

TEST(Console, PrintedLinesGoToTheEchoFile) {
  patmap::testing::MemoryFileSystem files;
  patmap::testing::FailingErrors errors;
  EchoFile echo;
  echo.start(files, "echo.txt", errors);
  Scripted s("");
  s.console->print_line("before echo");
  s.console->set_echo(&echo);
  s.console->print_line("a");
  s.console->write_at(5, 5, "not printed");
  s.console->print_line("");
  s.console->print_line("b c");
  s.console->set_echo(nullptr);
  s.console->print_line("after");
  echo.finish();
  EXPECT_EQ(files.read("echo.txt"), "\na\n\nb c");
}

TEST(Console, ErrorQuestion) {
  struct Case {
    std::string keys;
    bool ignore;
    std::string rest;
    std::string shown;  // the answer among the plain lines: the key as typed
  };
  const Case cases[] = {
      {"q", false, "", "q"},  {"Q", false, "", "Q"},        {"i", true, "", "i"},
      {"Ix", true, "x", "I"}, {"\r\x1b xi", true, "", "i"},  // other keys are not taken
      {"nq", false, "", "q"},
  };
  const Error error{"value too wide for its field", "ti.dbf, field APPLNR"};
  for (const auto& c : cases) {
    Scripted s(c.keys);
    s.console->write_at(0, 0, "top row");
    ConsoleErrorHandler handler(*s.console);
    if (c.ignore) {
      EXPECT_NO_THROW(handler.report(error)) << c.keys;
      EXPECT_EQ(s.console->row_text(0).substr(0, 8), "top row ");  // the screen comes back
      EXPECT_EQ(s.console->cursor_col(), 7);
    } else {
      try {
        handler.report(error);
        ADD_FAILURE() << "Quit returned: " << c.keys;
      } catch (const RunEnded& e) {
        EXPECT_EQ(e.status(), 1);
      }
    }
    EXPECT_EQ(s.rest(), c.rest) << c.keys;
    EXPECT_EQ(s.output(),
              "top row\nvalue too wide for its field: ti.dbf, field APPLNR\nQuit or Ignore? (q/i) \n" + c.shown + "\n")
        << c.keys;
  }
  Scripted eof("x");
  ConsoleErrorHandler handler(*eof.console);
  try {
    handler.report(error);
    ADD_FAILURE() << "end of input was taken as Ignore";
  } catch (const RunEnded& e) {
    EXPECT_EQ(e.status(), 130);
  }
}

namespace {
// Notes the top rows of the screen when a key is awaited, and keeps the
// plain lines.
class WatchingConsole : public KeyListConsole {
 public:
  using KeyListConsole::KeyListConsole;
  std::vector<std::string> rows_at_key;
  std::string lines;

 protected:
  void show_line(std::string_view text) override { lines += std::string(text) + "\n"; }
  int read_key() override {
    rows_at_key.clear();
    for (int r = 0; r < 6; ++r) rows_at_key.push_back(rtrim(row_text(r)));
    return KeyListConsole::read_key();
  }
};
}  // namespace

// A message wider than a row goes on in the rows below it, broken between
// words, so the file name at its end is seen; the rows it took come back
// afterwards. The plain lines keep it whole.
TEST(Console, ErrorQuestionWrapsALongMessage) {
  struct Case {
    Error error;
    std::vector<std::string> rows;  // the top rows while the question waits
  };
  const std::string x(400, 'x');
  const Case cases[] = {
      {{"malformed index file: its key expression does not fit the table: unknown field STATE in key expression",
        "nr.idx"},
       {"malformed index file: its key expression does not fit the table: unknown field",
        "STATE in key expression: nr.idx", "Quit or Ignore? (q/i)"}},
      // a word longer than a row is broken where the row ends
      {{"value", std::string(100, 'w')},
       {"value: " + std::string(73, 'w'), std::string(27, 'w'), "Quit or Ignore? (q/i)"}},
      // past four rows the middle gives way, and the end stays
      {{"value", x + " END.idx"},
       {"value: " + x.substr(0, 73), x.substr(0, 73) + " ... xx", x.substr(0, 80), x.substr(0, 64) + " END.idx",
        "Quit or Ignore? (q/i)"}},
      {{"short", "p1.htm"}, {"short: p1.htm", "Quit or Ignore? (q/i)"}},
  };
  for (const auto& c : cases) {
    WatchingConsole console({'i'});
    std::vector<std::string> before;
    for (int r = 0; r < 6; ++r) {
      before.push_back("row " + std::to_string(r));
      console.write_at(r, 0, before.back());
    }
    console.set_cursor(20, 7);
    console.lines.clear();
    EXPECT_TRUE(console.ask_ignore(c.error));
    std::vector<std::string> want = c.rows;
    for (std::size_t r = want.size(); r < 6; ++r) want.push_back(before[r]);  // the rows below stay
    EXPECT_EQ(console.rows_at_key, want) << c.error.subject;
    for (int r = 0; r < 6; ++r) EXPECT_EQ(rtrim(console.row_text(r)), before[static_cast<std::size_t>(r)]);
    EXPECT_EQ(console.cursor_row(), 20);
    EXPECT_EQ(console.cursor_col(), 7);
    EXPECT_EQ(console.lines, c.error.message + ": " + c.error.subject + "\nQuit or Ignore? (q/i) \ni\n");
  }
}

// One failing file answered with Ignore is asked about once per phase; what
// follows from it is only counted. A value too wide for its field is asked
// every time. After Quit nothing more is asked, and each source is told once.
TEST(Console, ErrorQuestionOncePerSourceAndPhase) {
  const Error created{"the file cannot be created", "temp.dbf (Is a directory)", "temp.dbf"};
  const Error follows{"no table is open", "temp.dbf, which could not be opened", "temp.dbf"};
  const Error other{"the file cannot be opened", "ti.dbf (Permission denied)", "ti.dbf"};
  const Error wide{"value too wide for its field", "ti.dbf, field APPLNR"};
  const auto questions = [](const std::string& transcript) {
    std::size_t n = 0;
    for (std::size_t at = transcript.find("Quit or Ignore?"); at != std::string::npos;
         at = transcript.find("Quit or Ignore?", at + 1))
      ++n;
    return n;
  };

  Scripted s("iiiii");
  ConsoleErrorHandler handler(*s.console);
  for (const Error* e : {&created, &follows, &follows, &other, &wide, &wide, &follows})
    EXPECT_NO_THROW(handler.report(*e));
  EXPECT_EQ(questions(s.output()), 4u) << s.output();  // temp.dbf, ti.dbf and both values
  handler.begin_phase();
  EXPECT_NO_THROW(handler.report(follows));  // asked anew in the next phase
  EXPECT_NO_THROW(handler.report(created));
  EXPECT_EQ(questions(s.output()), 5u);
  EXPECT_EQ(s.rest(), "");
  using Repeats = std::vector<std::pair<std::string, long>>;
  EXPECT_EQ(handler.repeats(), (Repeats{{"temp.dbf", 4}}));
  EXPECT_TRUE(handler.unasked().empty());

  Scripted quit("q");
  ConsoleErrorHandler quitting(*quit.console);
  EXPECT_THROW(quitting.report(created), RunEnded);
  for (const Error* e : {&created, &follows, &other, &other, &wide, &wide}) EXPECT_NO_THROW(quitting.report(*e));
  EXPECT_EQ(questions(quit.output()), 1u);
  EXPECT_EQ(quitting.unasked(), (std::vector<std::string>{"the file cannot be opened: ti.dbf (Permission denied)",
                                                          "value too wide for its field: ti.dbf, field APPLNR",
                                                          "value too wide for its field: ti.dbf, field APPLNR"}));
}

// The plain lines show the answers given, so a log of the run says what it did.
TEST(Console, HeadlessWritesTheAnswersWithoutEscapeSequences) {
  Scripted s("n5\r");
  Console& c = *s.console;
  c.clear();
  c.write_at(15, 2, "Run downloading of patents by patget.exe first? ");
  c.edit_char(15, 51, "Y");
  c.note("a note");  // among the plain lines, not on the screen
  EXPECT_EQ(c.row_text(16), std::string(80, ' '));
  EXPECT_EQ(c.cursor_row(), 15);
  EXPECT_EQ(c.cursor_col(), 52);
  c.clear();
  c.write_at(16, 2, "Begin with number                            ");
  c.edit_number(16, 48, 10, 1);
  EXPECT_EQ(s.output(),
            "Run downloading of patents by patget.exe first? \nn\na note\n"
            "Begin with number                            \n         5\n");
}

// Ctrl-C while a key is awaited ends the run with status 130. The break flag
// cannot be reset, so these run in a child process.
TEST(ConsoleDeathTest, CtrlCDuringAKeyWaitEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        install_break_handler();
        int fds[2];
        if (pipe(fds) != 0) std::_Exit(2);
        std::FILE* in = fdopen(fds[0], "r");
        auto console = Console::make_headless(in, stdout);
        pthread_t waiting = pthread_self();
        std::thread interrupter([waiting] {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          pthread_kill(waiting, SIGINT);
        });
        interrupter.detach();
        try {
          console->wait_key();
        } catch (const RunEnded& e) {
          std::_Exit(e.status());
        }
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(130), "");
}

TEST(ConsoleDeathTest, ABreakRequestedBeforeAKeyWaitEndsItAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Scripted s("y");
        request_break();
        try {
          s.console->edit_char(15, 51, "Y");
        } catch (const RunEnded& e) {
          std::_Exit(s.rest() == "y" ? e.status() : 4);
        }
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(130), "");
}
