/*
 * Starts a program as a child process with pipes on its three standard streams and collects what
 * it writes. ChildExec builds the argument list before fork, so that the child only changes
 * folder, drops privileges, sets the limit and execs. StartedProgram forks, and then two threads
 * run: a feeder thread writes the input and closes the pipe, and a reader thread polls standard
 * output and standard error into output_ and errors_. wait() reaps the child and joins both
 * threads before it reads those strings. The destructor kills a child that is still running, then
 * waits.
 */
#include "tests/support/program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace patmap::testing {

namespace fs = std::filesystem;

fs::path source_dir() {
  // The environment variable, when it is set, overrides the path fixed at build time.
  const char* env = std::getenv("PATMAP_SOURCE_DIR");
  return env ? fs::path(env) : fs::path(PATMAP_SOURCE_DIR_DEFAULT);
}

std::string patmap_binary() { return PATMAP_BINARY; }

void copy_samples(const TempDir& dir) {
  for (const auto& entry : fs::directory_iterator(source_dir() / "samples"))
    fs::copy_file(entry.path(), dir.path() / entry.path().filename());
}

bool launch_as_nobody(const TempDir& bin, Launch* launch) {
  // Only root can switch to nobody, so returning here leaves launch untouched.
  if (::geteuid() != 0) return false;
  using fs::perms;
  // Others get read and search on bin, so that nobody can reach and run the copy in it.
  fs::permissions(bin.path(),
                  perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec);
  launch->program = bin.file("patmap");
  if (!fs::exists(launch->program)) fs::copy_file(patmap_binary(), launch->program);
  launch->as_nobody = true;
  return true;
}

ChildExec::ChildExec(const fs::path& folder, const Launch& launch)
    : folder_(folder.string()), as_nobody_(launch.as_nobody), file_size_limit_(launch.file_size_limit) {
  words_.push_back(launch.program.empty() ? patmap_binary() : launch.program);
  words_.insert(words_.end(), launch.args.begin(), launch.args.end());
  // argv_ points into the strings of words_. Every word is added before this loop, so the pointers
  // stay valid.
  for (std::string& word : words_) argv_.push_back(word.data());
  argv_.push_back(nullptr);
}

void ChildExec::exec() const {
  constexpr uid_t kNobody = 65534;
  if (::chdir(folder_.c_str()) != 0) _exit(126);
  // Groups go first, then the gid, then the uid, because after setuid the process may no longer
  // change its groups.
  if (as_nobody_ && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) _exit(126);
  if (file_size_limit_ > 0) {
    const rlimit limit{static_cast<rlim_t>(file_size_limit_), static_cast<rlim_t>(file_size_limit_)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  ::execvp(argv_[0], argv_.data());
  _exit(127);
}

int exit_status(int wait_status) {
  // For example, a child killed by SIGKILL (signal 9) gives 137.
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

StartedProgram::StartedProgram(const fs::path& folder, std::string_view input, const Launch& launch) {
  const ChildExec child(folder, launch);
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // Close-on-exec keeps the pipe ends out of the program. dup2 gives the child's standard streams
  // copies without that flag.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    child.exec();
  }
  // The parent drops the child's ends, so that its reads see end of file once the child's copies
  // close.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // The input is copied into the thread and written there, so a child that fills its output before
  // it has read all its input cannot stall the parent. Closing the pipe marks the end of input.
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
        // End of file or an error closes that stream, and the loop ends once both streams are
        // closed.
        if (n <= 0) {
          close(f.fd);
          f.fd = -1;
          --open_streams;
          continue;
        }
        output_.append(buf, static_cast<std::size_t>(n));
        if (&f == &fds[1]) errors_.append(buf, static_cast<std::size_t>(n));
      }
    }
    for (pollfd& f : fds)
      if (f.fd >= 0) close(f.fd);
  });
}

StartedProgram::~StartedProgram() {
  // A child still running is killed, so that wait() cannot block here.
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
  // Both threads are joined before output_ and errors_ are read, since the reader thread writes
  // them.
  if (feeder_.joinable()) feeder_.join();
  if (reader_.joinable()) reader_.join();
  RunResult result;
  result.output = output_;
  result.errors = errors_;
  result.status = exit_status(wait_status_);
  if (WIFSIGNALED(wait_status_)) result.signal = WTERMSIG(wait_status_);
  return result;
}

RunResult run_program(const fs::path& folder, std::string_view input, const Launch& launch) {
  return StartedProgram(folder, input, launch).wait();
}

}  // namespace patmap::testing
