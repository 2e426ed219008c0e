/*
 * Scratch folders and runs of a program as a child process. TempDir makes a randomly named folder
 * under the system's temporary folder and removes it whole on destruction. StartedProgram forks
 * the program into that folder with three pipes: a feeder thread writes the input and then closes
 * it, and a reader thread collects standard output and standard error until both close. wait()
 * reaps the child before joining both threads. run_program is a start followed at once by wait().
 */
#include "tests/e2e_util.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace patmap::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device rd;
  // create_directory returns false for a name already taken, so a clash just draws another number,
  // up to 100 tries.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = fs::temp_directory_path() / ("patmap-test-" + std::to_string(rd()));
    if (fs::create_directory(p)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TempDir::write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(std::string_view name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TempDir::exists(std::string_view name) const { return fs::exists(path_ / name); }

std::map<std::string, std::string> folder_files(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename();
    std::string bytes = dir.read(name);
    // The size check leaves .dbf files shorter than 4 bytes unchanged rather than replacing past
    // their end.
    if (name.ends_with(".dbf") && bytes.size() >= 4) bytes.replace(1, 3, 3, '\0');
    files[name] = bytes;
  }
  return files;
}

fs::path source_dir() {
  const char* env = std::getenv("PATMAP_SOURCE_DIR");
  return env ? fs::path(env) : fs::path(PATMAP_SOURCE_DIR_DEFAULT);
}

std::string patmap_binary() { return PATMAP_BINARY; }

StartedProgram::StartedProgram(const TempDir& dir, std::string_view input, const std::string& program) {
  std::string bin = program.empty() ? patmap_binary() : program;
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // Close-on-exec keeps the pipe ends out of the executed program; dup2 clears it on descriptors
  // 0, 1 and 2.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // A failed chdir reports 126 and a failed exec 127, both seen by wait() as exit statuses.
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent closes the child's ends so the reader gets end of file once the child's copies
  // close.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Closing the pipe after the last byte is the child's end of input; a failed write stops early
  // and closes too.
  feeder_ = std::thread([fd = in_pipe[1], data = std::string(input)] {
    std::size_t off = 0;
    while (off < data.size()) {
      ssize_t n = ::write(fd, data.data() + off, data.size() - off);
      if (n <= 0) break;
      off += static_cast<std::size_t>(n);
    }
    close(fd);
  });
  // Both streams go to the output as they arrive, standard error also to the errors.
  reader_ = std::thread([this, out = out_pipe[0], err = err_pipe[0]] {
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    int open_streams = 2;
    while (open_streams > 0) {
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (pollfd& f : fds) {
        if (f.fd < 0 || f.revents == 0) continue;
        char buf[4096];
        ssize_t n = ::read(f.fd, buf, sizeof buf);
        // Zero or an error ends that stream; the loop stops when both have ended.
        if (n <= 0) {
          close(f.fd);
          f.fd = -1;
          --open_streams;
          continue;
        }
        output_.append(buf, static_cast<std::size_t>(n));
        // Both streams go to output_ in arrival order, so output shows standard error interleaved
        // with standard output.
        if (&f == &fds[1]) errors_.append(buf, static_cast<std::size_t>(n));
      }
    }
    for (pollfd& f : fds)
      if (f.fd >= 0) close(f.fd);
  });
}

StartedProgram::~StartedProgram() {
  // The child is killed only if still running, then wait() reaps it and joins both threads.
  if (!ended()) ::kill(pid_, SIGKILL);
  wait();
}

bool StartedProgram::ended() {
  if (!reaped_ && waitpid(pid_, &wait_status_, WNOHANG) == pid_) reaped_ = true;
  return reaped_;
}

RunResult StartedProgram::wait() {
  if (!reaped_) {
    while (waitpid(pid_, &wait_status_, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
  if (feeder_.joinable()) feeder_.join();
  if (reader_.joinable()) reader_.join();
  RunResult result;
  result.output = output_;
  result.errors = errors_;
  if (WIFEXITED(wait_status_)) {
    result.status = WEXITSTATUS(wait_status_);
  } else {
    result.signal = WTERMSIG(wait_status_);
    // A child killed by a signal gets 128 plus its number, so SIGKILL (9) gives 137.
    result.status = 128 + result.signal;
  }
  return result;
}

RunResult run_program(const TempDir& dir, std::string_view input, const std::string& program) {
  return StartedProgram(dir, input, program).wait();
}

}  // namespace patmap::testing
