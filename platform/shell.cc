#include "platform/shell.h"

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"

extern char** environ;

namespace patmap::platform {

namespace {

std::vector<std::string> split_words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// "*" matches any run of bytes, "?" any one byte; letters match either case.
bool matches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool is_program(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

class SystemProgramLookup : public ProgramLookup {
 public:
  std::string find(const std::string& name) override {
    if (name.find('/') != std::string::npos) return is_program(name) ? name : std::string();
    if (is_program("./" + name)) return "./" + name;
    const char* env = std::getenv("PATH");
    std::string_view path = env != nullptr ? env : "/bin:/usr/bin";
    while (true) {
      std::size_t colon = path.find(':');
      std::string_view folder = path.substr(0, colon);
      std::string candidate = (folder.empty() ? std::string(".") : std::string(folder)) + "/" + name;
      if (is_program(candidate)) return candidate;
      if (colon == std::string_view::npos) break;
      path.remove_prefix(colon + 1);
    }
    return {};
  }
};

// Gives the terminal to the child program for as long as it runs.
class Handover {
 public:
  explicit Handover(Console* console) : console_(console) {
    if (console_ != nullptr) console_->suspend();
  }
  ~Handover() {
    if (console_ != nullptr) console_->resume();
  }
  Handover(const Handover&) = delete;
  Handover& operator=(const Handover&) = delete;

 private:
  Console* console_;
};

extern "C" void on_child_ended(int) {}

// While a program runs, the stop signals and SIGCHLD are held back except
// while this program waits in sigsuspend: neither can slip in between the
// look at the break flag and the wait, and SIGCHLD, with a handler of its
// own, ends the wait.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kStopSignals) sigaddset(&held, signal);
    sigaddset(&held, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
    waiting_ = before_;
    for (int signal : kStopSignals) sigdelset(&waiting_, signal);
    sigdelset(&waiting_, SIGCHLD);
    struct sigaction on_child {};
    on_child.sa_handler = on_child_ended;
    sigemptyset(&on_child.sa_mask);
    on_child.sa_flags = SA_NOCLDSTOP;
    sigaction(SIGCHLD, &on_child, &child_before_);
  }
  ~SignalsHeld() {
    sigaction(SIGCHLD, &child_before_, nullptr);
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

  // Waits until a held signal comes (or has come meanwhile).
  void wait() const { sigsuspend(&waiting_); }

 private:
  sigset_t before_, waiting_;
  struct sigaction child_before_ {};
};

// What a started program begins with: no signal blocked, and the default
// action for the signals this program ignores or catches for itself.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attr_);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

CommandResult start_and_wait(std::vector<std::string> words, ProgramLookup& programs, Console* console) {
  std::string& first = words[0];
  if (first.size() >= 2 && first.front() == '"' && first.back() == '"') first = first.substr(1, first.size() - 2);
  std::string program = first.empty() ? std::string() : programs.find(first);
  if (program.empty()) return {CommandResult::kNotFound, 0, {}};
  CommandResult result;
  {
    Handover handover(console);
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const SpawnAttributes attributes;
    const SignalsHeld held;
    pid_t pid = 0;
    if (int error = ::posix_spawn(&pid, program.c_str(), nullptr, attributes.get(), argv.data(), environ); error != 0)
      return {CommandResult::kNotStarted, 0, std::strerror(error)};
    // A stop signal is passed on, once, so the run does not wait for the
    // program's own end to stop.
    int passed = 0;
    int status = 0;
    while (true) {
      if (const int signal = break_signal(); signal != 0 && passed == 0) {
        ::kill(pid, signal);
        passed = signal;
      }
      const pid_t ended = ::waitpid(pid, &status, WNOHANG);
      if (ended == pid) break;
      // ECHILD cannot come: with a handler for SIGCHLD the program is not
      // reaped by the system on its own.
      if (ended < 0 && errno != EINTR) break;
      held.wait();
    }
    if (WIFSIGNALED(status))
      result = {CommandResult::kSignalled, WTERMSIG(status), {}};
    else
      result = {CommandResult::kEnded, WEXITSTATUS(status), {}};
  }
  check_break();
  return result;
}

}  // namespace

ProgramLookup& ProgramLookup::system() {
  static SystemProgramLookup lookup;
  return lookup;
}

void Shell::del(const std::function<bool(std::string_view name)>& rule) {
  std::vector<FolderEntry> entries;
  if (Status s = fs_.list(&entries); !s.ok()) {
    std::string folder = ".";  // appended, not "." + ...: GCC 12 warns falsely (-Wrestrict) in a Release build
    folder += s.in_parentheses();
    errors_.report({"the folder cannot be read", folder, "."});
    return;
  }
  for (const FolderEntry& entry : entries) {
    if (!entry.folder && rule(entry.name)) erase_file(fs_, errors_, entry.name);
  }
}

CommandResult Shell::run(std::string_view line) {
  std::vector<std::string> words = split_words(line);
  if (words.empty()) return {};
  if (same_word(words[0], "del") || same_word(words[0], "erase")) {
    for (std::size_t w = 1; w < words.size(); ++w) {
      const std::string& pattern = words[w];
      // A path reaches outside the current folder: it matches nothing here.
      if (pattern.find('/') != std::string::npos || pattern.find('\\') != std::string::npos) continue;
      del([&pattern](std::string_view name) { return matches(pattern, name); });
    }
    return {};
  }
  return start_and_wait(std::move(words), programs_, console_);
}

std::string Shell::why_not_startable(const std::string& name) {
  const std::string program = programs_.find(name);
  if (program.empty()) {
    // Say why a file of that name here is passed over; "not found" only when
    // there is none.
    switch (fs_.kind(name)) {
      case EntryKind::kMissing:
        return "was not found";
      case EntryKind::kFolder:
        return "cannot be run here: it is a folder";
      case EntryKind::kRegular:
        return "cannot be run here: it is not executable for this user";
      case EntryKind::kOther:
        return "cannot be run here: it is not a regular file";
    }
  }
  // Another system's program (a Windows one on a shared folder) may carry the
  // execute bit too: only what this system can start passes.
  std::unique_ptr<File> file;
  char head[4] = {};
  std::size_t got = 0;
  Status s = fs_.open_read(program, &file);
  if (s.ok()) s = file->read_at(0, head, sizeof head, &got);
  if (!s.ok()) return "cannot be run here: it cannot be read" + s.in_parentheses();
  const std::string_view start(head, got);
  if (start ==
          "\x7f"
          "ELF" ||
      start.starts_with("#!"))
    return "";
  return "cannot be run here: it is not a program of this system";
}

}  // namespace patmap::platform
