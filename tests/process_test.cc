// The program as a process: it takes no arguments, one run at a time works in
// a folder, the signals that would end it without a word end it in the
// orderly way, and the work files a killed run leaves are cleared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_checks.h"
#include "tests/support/program.h"
#include "tests/support/tables.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using patmap::testing::ChildExec;
using patmap::testing::copy_samples;
using patmap::testing::folder_files;
using patmap::testing::Launch;
using patmap::testing::read_table;
using patmap::testing::run_program;
using patmap::testing::source_dir;
using patmap::testing::StartedProgram;
using patmap::testing::TempDir;
using patmap::testing::unsound_files;

const std::vector<std::string> kInputs = {"ipc.dbf", "cos_ipc3.dbf", "cos_ipc4.dbf"};

// Every entry of the folder by name, whatever it is.
std::set<std::string> names_in(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
  return names;
}

// A folder an earlier run has left: an old text copy, and the work file of
// a table it was writing when it was killed.
void lay_out_earlier_run(const TempDir& dir) {
  dir.write("p1.htm", "page one\n");
  dir.write("p7.txt", "old copy\n");
  dir.write("ti.dbf.tmp", "half a table");
}

TEST(Process, AnArgumentStartsNoRun) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"--help"}, 0}, {{"-h"}, 0}, {{"-x"}, 2}, {{"pages"}, 2}, {{"--help", "more"}, 2}, {{""}, 2},
  };
  std::string usage;
  for (const Case& c : cases) {
    TempDir dir;
    lay_out_earlier_run(dir);
    const auto files = folder_files(dir);
    Launch launch;
    launch.args = c.args;
    const auto run = run_program(dir, "y\r\r", launch);
    const std::string shown = c.args.front() + (c.args.size() > 1 ? " " + c.args.back() : "");
    EXPECT_EQ(run.status, c.status) << shown;
    EXPECT_EQ(folder_files(dir), files) << shown;  // nothing read, written or deleted
    const std::string out = run.output.substr(0, run.output.size() - run.errors.size());
    if (c.status == 0) {
      EXPECT_EQ(run.errors, "") << shown;
      usage = out;
    } else {
      EXPECT_EQ(out, "") << shown;
      EXPECT_EQ(run.errors, usage) << shown;  // the same usage, on standard error
    }
  }
  EXPECT_EQ(usage.rfind("usage: patmap\n", 0), 0u) << usage;
  EXPECT_NE(usage.find("current folder"), std::string::npos) << usage;
  const std::string readme = "The README: ";
  const std::size_t at = usage.find(readme);
  ASSERT_NE(at, std::string::npos) << usage;
  const fs::path named = usage.substr(at + readme.size(), usage.find('\n', at) - at - readme.size());
  EXPECT_TRUE(fs::equivalent(named, source_dir() / "README.md")) << named;
}

TEST(Process, ASecondRunInTheFolderTouchesNothing) {
  TempDir dir;
  lay_out_earlier_run(dir);
  const auto files = folder_files(dir);
  const auto names = names_in(dir);
  {
    // Another run holds the folder.
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    const auto run = run_program(dir, "y\r\r");
    ::close(folder);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "patmap: another patmap run is working in this folder\n");
    EXPECT_EQ(run.output, run.errors);
    EXPECT_EQ(folder_files(dir), files);
    EXPECT_EQ(names_in(dir), names);
  }
  const auto run = run_program(dir, "n\r\r");  // once the folder is free, the run goes on
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(dir.exists("p7.txt"));
}

TEST(Process, AFolderThatCannotBeLockedOrListedIsToldAndTheRunGoesOn) {
  // Without read permission on the folder its entries cannot be listed and
  // the folder cannot be opened to lock it; files in it can still be made.
  TempDir dir;
  dir.write("p1.htm", "page one\n");
  ASSERT_EQ(::chmod(dir.path().c_str(), 0333), 0);
  ASSERT_EQ(::chmod(dir.file("p1.htm").c_str(), 0644), 0);
  TempDir bin;
  Launch nobody;
  if (!patmap::testing::launch_as_nobody(bin, &nobody)) GTEST_SKIP() << "needs root to run as another user";
  const auto run = run_program(dir, "ni\r\r", nobody);
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("the folder cannot be read: . (Permission denied)\nQuit or Ignore?"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.errors,
            "patmap: the folder cannot be locked (Permission denied); a second run in it would not have been "
            "stopped.\n"
            "patmap: ipc.dbf is missing: no class weights and no diversity were computed; the class outputs and "
            "ipc_rao.txt of an earlier run, if any, were left as they were.\n");
  EXPECT_EQ(dir.read("p1.txt"), "page one\r\n");
}

TEST(Process, AStopSignalWhileTheDownloaderRunsEndsTheRunPromptly) {
  TempDir dir;
  dir.write("patget.exe",
            "#!/bin/sh\necho $$ > downloader-pid.tmp\nmv downloader-pid.tmp downloader-pid\nexec sleep 60\n");
  ::chmod(dir.file("patget.exe").c_str(), 0755);
  StartedProgram program(dir, "y\r\r");
  const auto begun = std::chrono::steady_clock::now();
  while (!dir.exists("downloader-pid") && !program.ended() && std::chrono::steady_clock::now() - begun < 30s)
    std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(dir.exists("downloader-pid")) << "the downloader did not start";
  const pid_t downloader = std::stoi(dir.read("downloader-pid"));
  ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
  const auto run = program.wait();
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 30s) << "the run waited for the downloader";
  EXPECT_EQ(run.status, 143) << run.output;
  EXPECT_EQ(run.errors, "patmap: run ended: terminated (SIGTERM)\n");
  EXPECT_EQ(run.output.find("Begin with number"), std::string::npos) << run.output;
  EXPECT_EQ(::kill(downloader, 0), -1);  // ended, and waited for
  EXPECT_EQ(errno, ESRCH);
}

// The program started with its standard output a pipe whose reader goes away
// after the first `lines` lines.
struct PipedRun {
  int status = -1;
  std::string errors;
};
PipedRun run_with_reader_gone(const TempDir& dir, const std::string& keys, int lines) {
  const ChildExec child(dir.path(), Launch{});
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
  if (lines == 0) ::close(out[0]);  // no reader from the start
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    child.exec();
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  EXPECT_EQ(::write(in[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  ::close(in[1]);
  if (lines > 0) {
    for (int seen = 0; seen < lines;) {
      char c = 0;
      if (::read(out[0], &c, 1) != 1) break;
      if (c == '\n') ++seen;
    }
    ::close(out[0]);  // the reader goes
  }
  PipedRun result;
  char buf[4096];
  for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) result.errors.append(buf, static_cast<std::size_t>(n));
  ::close(err[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = patmap::testing::exit_status(status);
  return result;
}

TEST(Process, AReaderOfTheOutputThatGoesAwayStopsTheRunInTheOrderlyWay) {
  const std::string line = "patmap: run ended: the reader of the output has gone (SIGPIPE)\n";
  {
    // Gone before the first question is shown: nothing is deleted.
    TempDir dir;
    lay_out_earlier_run(dir);
    const auto run = run_with_reader_gone(dir, "y\r\r", 0);
    EXPECT_EQ(run.status, 141);
    EXPECT_EQ(run.errors, line);
    EXPECT_EQ(dir.read("p7.txt"), "old copy\n");
    EXPECT_EQ(dir.read("p1.htm"), "page one\n");
  }
  {
    // Gone after the progress lines, as "patmap | head" would: the run stops
    // at the patent-number list's first line, its tables closed and sound.
    TempDir dir;
    copy_samples(dir);
    const auto run = run_with_reader_gone(dir, "n\r\r", 7);
    EXPECT_EQ(run.status, 141);
    EXPECT_EQ(run.errors, line);
    EXPECT_EQ(read_table(dir.file("ti")).size(), 12u);
    EXPECT_EQ(unsound_files(dir.path(), kInputs), std::vector<std::string>{});
  }
}

TEST(Process, AFileSizeLimitIsAFailedWriteThatIsAsked) {
  TempDir dir;
  copy_samples(dir);
  // 8 KB: the first text copy outgrows it.
  Launch limited;
  limited.file_size_limit = 8192;
  const auto run = run_program(dir, "n\r\rq", limited);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("the file cannot be written: p1.txt (File too large)\nQuit or Ignore? (q/i) \n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.errors, "patmap: run ended: the file cannot be written: p1.txt (File too large)\n");
  EXPECT_EQ(unsound_files(dir.path(), kInputs), std::vector<std::string>{});
}

TEST(Process, TheWorkFilesOfAKilledRunAreRemovedFirst) {
  TempDir dir;
  const std::vector<std::string> stale = {"ti.dbf.tmp",  "ass.dbt.tmp",   "vos.dbf.tmp",
                                          "ipc.idx.tmp", "list0.txt.tmp", "ipc_rao.txt.tmp"};
  // The user's files, and names that only resemble the run's work files.
  const std::vector<std::string> kept = {"notes.txt.tmp", "ipc.dbf.tmp",    "p1.txt.tmp",      "TI.DBF.TMP",
                                         "ti.tmp",        "ti.dbf.tmp.tmp", "cos_ipc3.dbf.tmp"};
  for (const auto& name : stale) dir.write(name, "stale");
  for (const auto& name : kept) dir.write(name, "the user's");
  const auto run = run_program(dir, "");  // the run ends at its first question
  EXPECT_EQ(run.status, 130) << run.output;
  for (const auto& name : stale) EXPECT_FALSE(dir.exists(name)) << name;
  for (const auto& name : kept) EXPECT_EQ(dir.read(name), "the user's") << name;
}

}  // namespace
