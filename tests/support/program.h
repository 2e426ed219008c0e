// Programs started by tests: the built patmap (or another program) run in a
// folder with keys on its standard input, its output collected.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace patmap::testing {

// The source tree (for the samples) and the built patmap.
std::filesystem::path source_dir();
std::string patmap_binary();

// Copies the bundled sample batch (pages, class table, matrices) into `dir`.
void copy_samples(const TempDir& dir);

// What is started, and how.
struct Launch {
  std::string program;            // a path, or a name sought on PATH; "" for the built patmap
  std::vector<std::string> args;  // the arguments after the program's name
  // As the user and group nobody (uid and gid 65534): the tests run as root,
  // for whom permissions do not stop a write. Needs root.
  bool as_nobody = false;
  // A limit on the size of the files it writes (RLIMIT_FSIZE), in bytes; 0
  // for none.
  long long file_size_limit = 0;
};

// Makes `launch` start the built patmap as the user nobody, from a copy in
// `bin` that nobody may run wherever the build lies: permissions do not stop
// root, as whom the tests run. False, and `launch` unchanged, when this
// process is not root.
bool launch_as_nobody(const TempDir& bin, Launch* launch);

// A program made ready to start before fork, so that between fork and exec
// the child makes system calls only.
class ChildExec {
 public:
  ChildExec(const std::filesystem::path& folder, const Launch& launch);
  ChildExec(const ChildExec&) = delete;  // the argument list points into the words
  ChildExec& operator=(const ChildExec&) = delete;
  // In the child: goes to the folder, takes the user nobody and the file-size
  // limit if asked, and runs the program; exits with 126 if it cannot get
  // there, 127 if it cannot start.
  [[noreturn]] void exec() const;

 private:
  std::string folder_;
  bool as_nobody_;
  long long file_size_limit_;
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};

// The exit status of a process from waitpid's status: 128 + the signal that
// killed it.
int exit_status(int wait_status);

struct RunResult {
  int status = -1;     // exit status, or 128 + signal
  int signal = 0;      // the signal that killed it; 0 when it exited
  std::string output;  // standard output and standard error together
  std::string errors;  // standard error alone
};

// A program started in `folder` with `input` on its standard input (then end
// of input), not waited for: a test can watch it and send it signals
// meanwhile. Killed and waited for if the test does not wait.
class StartedProgram {
 public:
  StartedProgram(const std::filesystem::path& folder, std::string_view input, const Launch& launch = {});
  StartedProgram(const TempDir& dir, std::string_view input, const Launch& launch = {})
      : StartedProgram(dir.path(), input, launch) {}
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  pid_t pid() const { return pid_; }
  // Whether it has ended (then wait() returns at once).
  bool ended();
  // Waits for it to end; its output and how it ended.
  RunResult wait();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int wait_status_ = 0;
  std::thread feeder_, reader_;
  std::string output_, errors_;
};

// Runs a program in `folder` with `input` on its standard input (then end of
// input), and waits for it.
RunResult run_program(const std::filesystem::path& folder, std::string_view input, const Launch& launch = {});
inline RunResult run_program(const TempDir& dir, std::string_view input, const Launch& launch = {}) {
  return run_program(dir.path(), input, launch);
}

}  // namespace patmap::testing
