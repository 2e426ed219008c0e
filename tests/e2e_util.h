// Helpers for end-to-end tests: a scratch folder, and the built program run in
// it with keys on standard input.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <thread>

namespace patmap::testing {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(std::string_view name) const { return (path_ / name).string(); }
  void write(std::string_view name, std::string_view bytes) const;
  std::string read(std::string_view name) const;  // whole file as bytes; "" when absent
  bool exists(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// The regular files of `dir` by name, each as its bytes, with the date of a
// table's last update (bytes 1 to 3 of a .dbf) blanked: runs on different
// days write different dates.
std::map<std::string, std::string> folder_files(const TempDir& dir);

struct RunResult {
  int status = -1;     // exit status, or 128 + signal
  int signal = 0;      // the signal that killed it; 0 when it exited
  std::string output;  // standard output and standard error together
  std::string errors;  // standard error alone
};

// `program` (default: the built patmap) started in `dir` with `input` on its
// standard input (then end of input), not waited for: a test can watch it and
// send it signals meanwhile. Killed and waited for if the test does not wait.
class StartedProgram {
 public:
  StartedProgram(const TempDir& dir, std::string_view input, const std::string& program = "");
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

// Runs `program` (default: the built patmap) in `dir` with `input` on its
// standard input (then end of input), and waits for it.
RunResult run_program(const TempDir& dir, std::string_view input, const std::string& program = "");

// The source tree (for fixtures) and the built patmap.
std::filesystem::path source_dir();
std::string patmap_binary();

}  // namespace patmap::testing
