/*
 * Tests for Shell, run against the real POSIX file system in a temporary folder that each test
 * makes current, or through a fault-injecting wrapper that makes chosen calls fail. The deletion
 * tests fill the folder, run "del" or "erase" lines or call del() with a rule, and compare the
 * names left. The program tests write small shell scripts that record their arguments in a file,
 * so what the started program saw can be read back, and PathSetting sets PATH for one test. The
 * stop-signal tests run in a child process because the break flag belongs to the process.
 */
#include "platform/shell.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "platform/console.h"
#include "tests/support/errors.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_dir.h"

using namespace patmap::platform;
using patmap::testing::CurrentTempDir;
using patmap::testing::FailingErrors;
using patmap::testing::FaultInjectingFileSystem;
using patmap::testing::FsCall;
using patmap::testing::read_file;
using patmap::testing::RecordingErrors;
using patmap::testing::write_file;
namespace fs = std::filesystem;

namespace {

// One command line through a shell on the current folder.
CommandResult run_command(std::string_view line, Console* console) {
  // Each call builds a fresh shell on the posix file system, so nothing carries over from one line
  // to the next but the current folder and the environment.
  FailingErrors errors;
  Shell shell(FileSystem::posix(), errors, console);
  return shell.run(line);
}

// A set, so comparisons ignore order; directory_iterator does not descend, so p9.htm/p1.htm shows
// only as p9.htm.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// A shell script that records its arguments, one per line, in `record`
// (relative to the folder it runs in), then exits with `status`.
void write_script(const fs::path& path, const std::string& record, int status = 0) {
  // The loop's output is redirected as a whole, so `record` is rewritten on every run: arguments
  // "a" and "b" give "a\nb\n", and no arguments leave it empty.
  write_file(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + record + "\nexit " +
                       std::to_string(status) + "\n");
  // Owner execute is what the lookup's X_OK check needs; group and others only read.
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// Sets PATH for the life of the object.
class PathSetting {
 public:
  explicit PathSetting(const std::string& value) {
    // The old value is kept only when PATH was set at all.
    if (const char* old = std::getenv("PATH")) old_ = old, had_ = true;
    setenv("PATH", value.c_str(), 1);
  }
  ~PathSetting() {
    // With PATH unset, the system lookup falls back to "/bin:/usr/bin"; an empty PATH would
    // instead search "." as its one folder, so the two cases are kept apart.
    if (had_)
      setenv("PATH", old_.c_str(), 1);
    else
      unsetenv("PATH");
  }

 private:
  std::string old_;
  bool had_ = false;
};

}  // namespace

TEST(Shell, DelDeletesMatchingRegularFilesOfTheCurrentFolder) {
  CurrentTempDir dir;
  // "p*.htm" takes p1.htm, p22.htm, P3.HTM (case folded) and p.htm (the star matching nothing); it
  // leaves p1.txt, q1.htm, p1.htmx (bytes after the pattern's end) and xp1.htm (must begin with
  // p).
  for (const char* name : {"p1.htm", "p22.htm", "P3.HTM", "p.htm", "p1.txt", "q1.htm", "p1.htmx", "xp1.htm"})
    dir.write(name, "x");
  fs::create_directory("p9.htm");  // folders are never deleted
  dir.write(fs::path("p9.htm") / "p1.htm", "inside a subfolder");
  // A file one folder up whose name also matches "p*.htm" shows that deletion stays in the current
  // folder.
  write_file(dir.path().parent_path() / ("p" + dir.path().filename().string() + ".htm"), "outside");

  run_command("del p*.htm", nullptr);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"p1.txt", "q1.htm", "p1.htmx", "xp1.htm", "p9.htm"}));
  EXPECT_TRUE(fs::exists(fs::path("p9.htm") / "p1.htm"));
  EXPECT_TRUE(fs::exists(dir.path().parent_path() / ("p" + dir.path().filename().string() + ".htm")));
  // Removed so the parent folder is left as it was found.
  fs::remove(dir.path().parent_path() / ("p" + dir.path().filename().string() + ".htm"));

  run_command("DEL\tp?.TXT", nullptr);  // any case, tab between the words
  EXPECT_FALSE(fs::exists("p1.txt"));
  // "*1.htm*" takes q1.htm, p1.htmx and xp1.htm, which leaves only the folder.
  run_command("erase *1.htm*", nullptr);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"p9.htm"}));
}

TEST(Shell, DelPatterns) {
  struct Case {
    std::string pattern;
    std::set<std::string> left;
  };
  const std::set<std::string> all{"p1.htm", "p10.htm", "a.b.c", "abc", "ABD", "x"};
  // "p?.htm" misses p10.htm because "?" is one byte; "a?d" takes only ABD, through case folding;
  // "*.*.*" needs two dots, so only a.b.c goes.
  const Case cases[] = {
      {"p?.htm", {"p10.htm", "a.b.c", "abc", "ABD", "x"}},
      {"*", {}},
      {"a*", {"p1.htm", "p10.htm", "x"}},
      {"*c", {"p1.htm", "p10.htm", "ABD", "x"}},
      {"a?d", {"p1.htm", "p10.htm", "a.b.c", "abc", "x"}},
      {"*.*.*", {"p1.htm", "p10.htm", "abc", "ABD", "x"}},
      {"nothing*", all},
      {"./x", all},  // a path matches nothing: nothing outside the folder
      {"../*", all},
      {"*/x", all},
  };
  for (const auto& c : cases) {
    // A fresh folder per case, so one case's deletions cannot change the next.
    CurrentTempDir dir;
    for (const auto& name : all) dir.write(name, "x");
    run_command("del " + c.pattern, nullptr);
    EXPECT_EQ(names_in(dir.path()), c.left) << c.pattern;
  }
}

TEST(Shell, DelTakesEveryEntryTheRuleAcceptsButFolders) {
  CurrentTempDir dir;
  dir.write("target.dat", "x");
  dir.write("p1.htm", "x");
  dir.write("keep.htm", "x");
  // p2.htm links to a file, p3.htm dangles; only the links go, and their targets stay.
  fs::create_symlink("target.dat", "p2.htm");
  fs::create_symlink("nowhere", "p3.htm");
  fs::create_directory("folder");
  fs::create_symlink("folder", "p4.htm");  // a link to a folder is a link
  ASSERT_EQ(::mkfifo("p5.htm", 0600), 0);
  fs::create_directory("p6.htm");
  FailingErrors errors;
  Shell shell(FileSystem::posix(), errors, nullptr);
  // The rule is given directly; every "p" entry but the real folder p6.htm is deleted.
  shell.del([](std::string_view name) { return name.starts_with("p"); });
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"target.dat", "keep.htm", "folder", "p6.htm"}));

  fs::create_symlink("target.dat", "p7.htm");  // "del" through a command line is the same deletion
  run_command("del p*.htm", nullptr);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"target.dat", "keep.htm", "folder", "p6.htm"}));
}

TEST(Shell, WhatCannotBeDeletedIsReportedAndTheRestGoes) {
  CurrentTempDir dir;
  for (const char* name : {"p1.htm", "p2.htm", "p3.htm"}) dir.write(name, "x");
  FaultInjectingFileSystem disk(FileSystem::posix());
  // Only erasing p2.htm fails, with EPERM; the other two must still be deleted.
  disk.fail_on("p2.htm", FsCall::kErase, EPERM);
  RecordingErrors errors;
  Shell shell(disk, errors, nullptr);
  shell.del([](std::string_view) { return true; });
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"p2.htm"}));
  ASSERT_EQ(errors.seen.size(), 1u);
  EXPECT_EQ(errors.seen[0].message, "the file cannot be erased");
  // The subject is the name followed by the status's reason in parentheses.
  EXPECT_EQ(errors.seen[0].subject, "p2.htm (Operation not permitted)");
  EXPECT_EQ(errors.seen[0].source, "p2.htm");

  // The failure is aimed at the folder listing that comes next, the one the following "del" makes.
  disk.fail(FsCall::kList, disk.calls(FsCall::kList) + 1, EACCES);
  errors.seen.clear();
  shell.run("del p*");
  ASSERT_EQ(errors.seen.size(), 1u);
  EXPECT_EQ(errors.seen[0].message, "the folder cannot be read");
  // Shell::del reports the folder as "." followed by the reason.
  EXPECT_EQ(errors.seen[0].subject, ". (Permission denied)");

  patmap::testing::QuittingErrors quit;  // Quit ends the run there
  Shell quitting(disk, quit, nullptr);
  // Erasing p2.htm still fails, and this handler's report ends the run by throwing RunEnded.
  EXPECT_THROW(quitting.del([](std::string_view) { return true; }), RunEnded);
}

TEST(Shell, AProgramInTheCurrentFolderIsStartedDirectlyWithTheLinesWordsOnly) {
  CurrentTempDir dir;
  write_script("patget.exe", "ran.txt");
  // The quotes are stripped before the lookup, which then finds "./patget.exe".
  run_command("\"patget.exe\"", nullptr);  // enclosing double quotes are taken off
  EXPECT_TRUE(dir.exists("ran.txt"));
  EXPECT_EQ(dir.read("ran.txt"), "");  // no arguments

  // No shell sees the line: its special characters are plain bytes of the words.
  run_command("patget.exe a;touch\t$HOME  'x y' >out *", nullptr);
  // Words split only at blanks and tabs: "'x y'" becomes "'x" and "y'", and the two spaces before
  // it make no empty word.
  EXPECT_EQ(dir.read("ran.txt"), "a;touch\n$HOME\n'x\ny'\n>out\n*\n");
  // Neither redirection nor ";" took effect.
  EXPECT_FALSE(dir.exists("out"));
  EXPECT_FALSE(dir.exists("touch"));
}

TEST(Shell, TheCurrentFolderComesBeforePath) {
  CurrentTempDir dir;
  fs::create_directory("bin");
  write_script(fs::path("bin") / "tool", "from-path.txt");
  // The missing first folder shows that PATH folders that do not exist are skipped.
  PathSetting path("/nonexistent:" + (dir.path() / "bin").string());
  EXPECT_EQ(ProgramLookup::system().find("tool"), (dir.path() / "bin" / "tool").string());
  run_command("tool one", nullptr);
  EXPECT_EQ(dir.read("from-path.txt"), "one\n");

  write_script("tool", "from-folder.txt");
  // The current folder is tried before PATH, so the new script wins.
  EXPECT_EQ(ProgramLookup::system().find("tool"), "./tool");
  run_command("tool two", nullptr);
  EXPECT_EQ(dir.read("from-folder.txt"), "two\n");
  EXPECT_EQ(dir.read("from-path.txt"), "one\n");

  // A file that cannot be executed is passed over.
  fs::permissions("tool", fs::perms::owner_read | fs::perms::owner_write);
  // Without execute permission the folder's tool fails is_program, so the lookup falls through to
  // bin/tool, which rewrites from-path.txt.
  run_command("tool three", nullptr);
  EXPECT_EQ(dir.read("from-path.txt"), "three\n");
}

TEST(Shell, ProgramsAreFoundThroughTheLookupItIsGiven) {
  CurrentTempDir dir;
  // Neither in the folder nor along PATH: only the lookup knows where it is.
  fs::create_directory("elsewhere");
  write_script(fs::path("elsewhere") / "fetch", "fetched.txt");
  struct Listed : ProgramLookup {
    std::string find(const std::string& name) override {
      // An absolute path, so the program is found wherever the shell runs; the command's name need
      // not be the file's.
      return name == "patget.exe" ? (fs::current_path() / "elsewhere" / "fetch").string() : "";
    }
  } programs;
  FailingErrors errors;
  Shell shell(FileSystem::posix(), errors, nullptr, programs);
  // why_not_startable goes through the same lookup and sees the script's "#!".
  EXPECT_EQ(shell.why_not_startable("patget.exe"), "");
  const CommandResult result = shell.run("\"patget.exe\" one");
  EXPECT_EQ(result.outcome, CommandResult::kEnded);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("fetched.txt"), "one\n");
}

TEST(Shell, WhatBecameOfACommandShowsOnlyInItsResult) {
  CurrentTempDir dir;
  write_script("fails", "failed.txt", 3);
  // The script kills itself with signal 9, so WTERMSIG gives status 9.
  write_file("killed", "#!/bin/sh\nkill -9 $$\n");
  write_file("garbage", "not a program\n");  // executable, but no format the system knows
  for (const char* name : {"killed", "garbage"}) fs::permissions(name, fs::perms::owner_all);
  fs::create_directory("tool");  // a folder of the program's name is not a program
  // PATH names a folder that does not exist, so only the current folder is searched.
  PathSetting path((dir.path() / "nowhere").string());

  struct Case {
    std::string line;
    CommandResult::Outcome outcome;
    int status;
    std::string reason;
  };
  // "garbage" fails in posix_spawn with ENOEXEC, whose strerror text is the reason; "\"no
  // such.exe\"" splits into "\"no" and "such.exe\"", and the first keeps its quote because it does
  // not end in one; "\"\"" strips to an empty word, found without any lookup; blank lines have no
  // words and give the default result.
  const Case cases[] = {
      {"fails x", CommandResult::kEnded, 3, ""},
      {"killed", CommandResult::kSignalled, 9, ""},
      {"garbage", CommandResult::kNotStarted, 0, "Exec format error"},
      {"no-such-program", CommandResult::kNotFound, 0, ""},
      {"\"no such.exe\"", CommandResult::kNotFound, 0, ""},
      {"\"\"", CommandResult::kNotFound, 0, ""},
      {"tool", CommandResult::kNotFound, 0, ""},
      {"", CommandResult::kEnded, 0, ""},
      {" \t ", CommandResult::kEnded, 0, ""},
      {"del nothing*", CommandResult::kEnded, 0, ""},
  };
  for (const Case& c : cases) {
    const CommandResult result = run_command(c.line, nullptr);
    EXPECT_EQ(result.outcome, c.outcome) << c.line;
    EXPECT_EQ(result.status, c.status) << c.line;
    EXPECT_EQ(result.reason, c.reason) << c.line;
  }
  // The failing script still recorded its argument before exiting with 3.
  EXPECT_EQ(dir.read("failed.txt"), "x\n");  // it ran to its end
}

TEST(Shell, TheConsoleGivesUpTheTerminalOnlyWhileAProgramRuns) {
  CurrentTempDir dir;
  write_script("prog", "ran.txt");
  struct Counting : public Console {
    int suspended = 0, resumed = 0;
    bool ran_while_suspended = false;
    void clear() override {}
    void write_at(int, int, std::string_view) override {}
    int cursor_row() const override { return 0; }
    int cursor_col() const override { return 0; }
    void set_cursor(int, int) override {}
    void clear_row_from(int, int) override {}
    std::string row_text(int) const override { return {}; }
    void print_line(std::string_view) override {}
    void wait_key(std::string_view) override {}
    std::string edit_char(int, int, std::string_view) override { return {}; }
    long long edit_number(int, int, int, long long) override { return 0; }
    bool ask_ignore(const Error&) override { return true; }
    void set_echo(EchoFile*) override {}
    void suspend() override { ++suspended; }
    void resume() override {
      ++resumed;
      // The script's file already exists when resume comes, so the terminal was given back only
      // after the program ended.
      ran_while_suspended = suspended == resumed && fs::exists("ran.txt");
    }
  } console;
  run_command("prog", &console);
  EXPECT_EQ(console.suspended, 1);
  EXPECT_EQ(console.resumed, 1);
  EXPECT_TRUE(console.ran_while_suspended);
  run_command("del *.txt", &console);
  run_command("missing-program", &console);
  // "del" and a program that is not found return before the terminal is handed over.
  EXPECT_EQ(console.suspended, 1);  // nothing to give up for "del" or a program not found
}

TEST(Shell, OnlyAProgramOfThisSystemIsStartable) {
  CurrentTempDir dir;
  PathSetting path((dir.path() / "bin").string());
  fs::create_directory("bin");
  auto make = [](const fs::path& name, std::string_view bytes, fs::perms perms) {
    write_file(name, bytes);
    fs::permissions(name, perms);
  };
  const auto exec = fs::perms::owner_all;
  const auto no_exec = fs::perms::owner_read | fs::perms::owner_write;
  make("script", "#!/bin/sh\nexit 0\n", exec);
  // A copy of a system program, so the file begins with an ELF header.
  make("elf", read_file("/bin/true"), exec);
  make("windows", "MZ\x90\0\3\0\0\0", exec);  // a program of another system
  // Three bytes read into the four-byte head give got = 3, which matches neither check.
  make("short",
       "\x7f"
       "EL",
       exec);
  // Zero bytes read, so the empty start matches nothing.
  make("empty", "", exec);
  // Not executable: the lookup rejects it, and kind() then says it is a regular file.
  make("plain", "#!/bin/sh\n", no_exec);
  fs::create_directory("folder");
  ASSERT_EQ(::mkfifo("fifo", 0700), 0);
  make(fs::path("bin") / "on-path", "#!/bin/sh\n", exec);
  // The folder's copy fails X_OK, so the lookup takes bin/on-path, which is startable.
  make("on-path", "#!/bin/sh\n", no_exec);  // passed over for the one on PATH

  const std::string foreign = "cannot be run here: it is not a program of this system";
  struct Case {
    std::string name, why;
  };
  const Case cases[] = {
      {"script", ""},
      {"elf", ""},
      {"on-path", ""},
      {"windows", foreign},
      {"short", foreign},
      {"empty", foreign},
      {"plain", "cannot be run here: it is not executable for this user"},
      {"folder", "cannot be run here: it is a folder"},
      {"fifo", "cannot be run here: it is not a regular file"},
      {"missing", "was not found"},
  };
  FailingErrors errors;
  Shell shell(FileSystem::posix(), errors, nullptr);
  for (const Case& c : cases) EXPECT_EQ(shell.why_not_startable(c.name), c.why) << c.name;

  FaultInjectingFileSystem unreadable(FileSystem::posix());
  // The lookup returns "./script", so the open of exactly that path is the one that fails.
  unreadable.fail_on("./script", FsCall::kOpen, EACCES);
  Shell refused(unreadable, errors, nullptr);
  EXPECT_EQ(refused.why_not_startable("script"), "cannot be run here: it cannot be read (Permission denied)");
}

TEST(Shell, AProgramStartsWithNoSignalBlockedOrIgnored) {
  CurrentTempDir dir;
  // The script copies the blocked and ignored signal masks from its /proc status, which makes this
  // test Linux-only.
  write_file("prog", "#!/bin/sh\ngrep -E '^Sig(Blk|Ign)' /proc/$$/status > signals.txt\n");
  fs::permissions("prog", fs::perms::owner_all);
  // The spawn attributes must undo all three: the two ignored signals go back to default and
  // SIGUSR1 is unblocked.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  run_command("prog", nullptr);
  // Unblocked again so the test process's mask is as it was.
  pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
  const std::string signals = dir.read("signals.txt");
  ASSERT_NE(signals.find("SigBlk:\t0000000000000000\n"), std::string::npos) << signals;
  const std::size_t ign = signals.find("SigIgn:\t");
  ASSERT_NE(ign, std::string::npos) << signals;
  // Sixteen hex digits after the tab; bit n-1 stands for signal n.
  const unsigned long long ignored = std::stoull(signals.substr(ign + 8, 16), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << signals;
  EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << signals;
}

// A stop signal while a program runs is passed on to it, and the run ends
// once it has ended. The break flag belongs to the process, so these run in
// a child process.
TEST(ShellDeathTest, AStopSignalIsPassedOnToTheProgram) {
  // The threadsafe style starts the child afresh, which suits a child that starts a thread of its
  // own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CurrentTempDir dir;
  // Without the signal passed on, the run would wait out the sleep.
  write_file("slow", "#!/bin/sh\necho started > started\nexec sleep 60\n");
  fs::permissions("slow", fs::perms::owner_all);
  EXPECT_EXIT(
      {
        install_break_handler();
        const pid_t self = ::getpid();
        std::thread signaller([self] {
          // The signal is for the thread that runs the shell, as in the
          // program, which has no other.
          sigset_t all;
          sigfillset(&all);
          // With every signal blocked here, SIGTERM sent to the process can only be delivered to
          // the thread that runs the shell.
          pthread_sigmask(SIG_BLOCK, &all, nullptr);
          while (!fs::exists("started")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
          ::kill(self, SIGTERM);
        });
        signaller.detach();
        IgnoringErrorHandler ignore;
        Shell shell(FileSystem::posix(), ignore, nullptr);
        const auto begun = std::chrono::steady_clock::now();
        try {
          // After the program has ended, check_break throws RunEnded.
          shell.run("slow");
        } catch (const RunEnded& e) {
          const bool prompt = std::chrono::steady_clock::now() - begun < std::chrono::seconds(30);
          // 143 is 128 plus SIGTERM's 15; 3 means the run waited for the sleep, and 4 that the run
          // never ended.
          std::_Exit(prompt ? e.status() : 3);
        }
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(143), "");
}

TEST(ShellDeathTest, AStopNotedBeforeTheProgramStartsIsPassedOnToo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CurrentTempDir dir;
  write_file("slow", "#!/bin/sh\nexec sleep 60\n");
  fs::permissions("slow", fs::perms::owner_all);
  EXPECT_EXIT(
      {
        request_break(SIGHUP);
        IgnoringErrorHandler ignore;
        Shell shell(FileSystem::posix(), ignore, nullptr);
        const auto begun = std::chrono::steady_clock::now();
        try {
          shell.run("slow");
        } catch (const RunEnded& e) {
          std::_Exit(std::chrono::steady_clock::now() - begun < std::chrono::seconds(30) ? e.status() : 3);
        }
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(129), "");
}
