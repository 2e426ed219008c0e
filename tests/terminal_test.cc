// The terminal console under a pseudo-terminal: whatever way the program ends,
// the terminal's settings are as they were before, and the sequence that
// gives the screen back has been sent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/program.h"

using patmap::testing::ChildExec;
using patmap::testing::TempDir;

namespace {

const char kLeave[] = "\x1b[0m\x1b[?25h";

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The driver on the slave side of a fresh pseudo-terminal of `rows` x `cols`
// (0 x 0: a terminal that does not tell its size).
class PtyRun {
 public:
  PtyRun(const TempDir& dir, std::vector<std::string> args, unsigned short rows = 25, unsigned short cols = 80) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = cols;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    tcgetattr(slave_, &before_);
    const ChildExec driver(dir.path(), {PATMAP_TERMINAL_DRIVER, std::move(args)});
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      close(master_);
      close(slave_);
      driver.exec();
    }
  }
  ~PtyRun() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }

  // Reads output until it holds `text` (counted from `from`), or 10 seconds pass.
  bool wait_for(const std::string& text, std::size_t from = 0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (output_.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      read_some(100);
    }
    return true;
  }

  void type(const std::string& keys) { (void)!write(master_, keys.data(), keys.size()); }

  // Waits for the driver to end; its exit status, or 128 + signal.
  int finish() {
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) read_some(50);
    waited_ = true;
    while (read_some(0)) {
    }
    return patmap::testing::exit_status(status);
  }

  termios settings_now() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  const termios& settings_before() const { return before_; }
  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }

 private:
  bool read_some(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  bool waited_ = false;
  termios before_{};
  std::string output_;
};

}  // namespace

TEST(Terminal, EntriesInRawModeThenTheTerminalIsGivenBack) {
  TempDir dir;
  PtyRun run(dir, {"entry"});
  ASSERT_TRUE(run.wait_for("Question? ")) << run.output();
  EXPECT_FALSE(run.settings_now().c_lflag & ICANON);  // raw while the program runs
  EXPECT_FALSE(run.settings_now().c_lflag & ECHO);
  EXPECT_TRUE(run.settings_now().c_lflag & ISIG);  // Ctrl-C still raises SIGINT
  run.type("n");
  // The number field shows its default highlighted, the cursor on its first position.
  ASSERT_TRUE(run.wait_for("\x1b[7m         1\x1b[0m\x1b[K\x1b[17;49H")) << run.output();
  run.type("4\x1b[D2\r");  // a cursor key between the digits is passed over
  EXPECT_EQ(run.finish(), 0) << run.output();
  EXPECT_TRUE(same_settings(run.settings_now(), run.settings_before()));
  std::size_t leave = run.output().find(kLeave);
  ASSERT_NE(leave, std::string::npos) << run.output();
  EXPECT_NE(run.output().find("answer=n number=42", leave), std::string::npos) << run.output();
}

TEST(Terminal, CtrlCEndsTheRunAndGivesTheTerminalBack) {
  TempDir dir;
  PtyRun run(dir, {"entry"});
  ASSERT_TRUE(run.wait_for("Question? ")) << run.output();
  run.type("\x03");
  EXPECT_EQ(run.finish(), 130) << run.output();
  EXPECT_TRUE(same_settings(run.settings_now(), run.settings_before()));
  EXPECT_NE(run.output().find(kLeave), std::string::npos);
  EXPECT_NE(run.output().find("ended 130"), std::string::npos);
}

TEST(Terminal, AFatalSignalGivesTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    TempDir dir;
    PtyRun run(dir, {"entry"});
    ASSERT_TRUE(run.wait_for("Question? ")) << run.output();
    kill(run.pid(), sig);
    EXPECT_EQ(run.finish(), 128 + sig) << sig;
    EXPECT_TRUE(same_settings(run.settings_now(), run.settings_before())) << sig;
    EXPECT_NE(run.output().find(kLeave), std::string::npos) << sig;
  }
}

TEST(Terminal, AnAbortGivesTheTerminalBack) {
  TempDir dir;
  PtyRun run(dir, {"abort"});
  EXPECT_EQ(run.finish(), 128 + SIGABRT) << run.output();
  EXPECT_TRUE(same_settings(run.settings_now(), run.settings_before()));
  EXPECT_NE(run.output().find(kLeave), std::string::npos);
}

TEST(Terminal, AProgramRunsOnTheOrdinaryTerminalAndTheScreenIsDrawnAgain) {
  TempDir dir;
  dir.write("child", "#!/bin/sh\nstty -a > stty.txt\necho CHILD-OUTPUT\n");
  chmod(dir.file("child").c_str(), 0755);
  PtyRun run(dir, {"shell", "child"});
  ASSERT_TRUE(run.wait_for("Question? ")) << run.output();
  std::size_t child = run.output().find("CHILD-OUTPUT");
  ASSERT_NE(child, std::string::npos) << run.output();
  EXPECT_NE(run.output().find("\x1b[2J", child), std::string::npos);  // the screen is drawn again
  run.type("y");
  EXPECT_EQ(run.finish(), 0) << run.output();
  std::string stty = dir.read("stty.txt");
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
  EXPECT_NE(run.output().find("answer=y"), std::string::npos) << run.output();
  EXPECT_TRUE(same_settings(run.settings_now(), run.settings_before()));
}

// Below 80 x 25 the screen would wrap and scroll into a jumble: the run says
// so once and writes the plain lines instead, still reading the terminal in
// raw mode one key at a time, and gives the terminal back at the end.
TEST(Terminal, ASmallTerminalGetsThePlainLines) {
  const std::string notice = "patmap needs a terminal of at least 80 \xC3\x97 25; showing plain lines\r\n";
  const std::pair<unsigned short, unsigned short> sizes[] = {{10, 40}, {20, 60}, {24, 80}, {25, 79}};
  for (const auto& [rows, cols] : sizes) {
    TempDir dir;
    PtyRun run(dir, {"entry"}, rows, cols);
    ASSERT_TRUE(run.wait_for("Question? \r\n")) << run.output();
    EXPECT_FALSE(run.settings_now().c_lflag & ICANON) << rows;
    EXPECT_FALSE(run.settings_now().c_lflag & ECHO) << rows;
    EXPECT_TRUE(run.settings_now().c_lflag & ISIG) << rows;
    run.type("n");
    ASSERT_TRUE(run.wait_for("n\r\n")) << run.output();  // taken at once, without Enter
    run.type("4\x1b[D2\r");
    EXPECT_EQ(run.finish(), 0) << run.output();
    EXPECT_TRUE(same_settings(run.settings_now(), run.settings_before())) << rows;
    // The whole output: no escape sequence, the answers each on a line.
    EXPECT_EQ(run.output(), notice + "Question? \r\nn\r\n        42\r\nanswer=n number=42\r\n") << rows << "x" << cols;
  }

  TempDir dir;
  PtyRun run(dir, {"entry"}, 10, 40);
  ASSERT_TRUE(run.wait_for("Question? \r\n")) << run.output();
  run.type("\x03");
  EXPECT_EQ(run.finish(), 130) << run.output();
  EXPECT_TRUE(same_settings(run.settings_now(), run.settings_before()));
  EXPECT_NE(run.output().find("ended 130"), std::string::npos) << run.output();
}

TEST(Terminal, ATerminalLargeEnoughOrOfUnknownSizeGetsTheScreen) {
  const std::pair<unsigned short, unsigned short> sizes[] = {{25, 80}, {50, 200}, {0, 0}};
  for (const auto& [rows, cols] : sizes) {
    TempDir dir;
    PtyRun run(dir, {"entry"}, rows, cols);
    ASSERT_TRUE(run.wait_for("Question? ")) << run.output();
    run.type("n\r");
    EXPECT_EQ(run.finish(), 0) << run.output();
    EXPECT_EQ(run.output().find("showing plain lines"), std::string::npos) << rows;
    EXPECT_NE(run.output().find("\x1b[16;1H  Question? "), std::string::npos) << rows;  // drawn at its place
  }
}
