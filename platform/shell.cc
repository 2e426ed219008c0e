#include "platform/shell.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"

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

// The command interpreter's "del": regular files of the current folder only.
void delete_matching(const std::vector<std::string>& words, FileSystem& fs) {
  for (std::size_t w = 1; w < words.size(); ++w) {
    const std::string& pattern = words[w];
    // A path reaches outside the current folder: it matches nothing here.
    if (pattern.find('/') != std::string::npos || pattern.find('\\') != std::string::npos) continue;
    std::vector<FolderEntry> entries;
    if (!fs.list(&entries).ok()) continue;
    for (const FolderEntry& entry : entries)
      if (entry.regular && matches(pattern, entry.name)) fs.erase(entry.name);
  }
}

bool is_program(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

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

CommandResult start_and_wait(std::vector<std::string> words, Console* console) {
  std::string& first = words[0];
  if (first.size() >= 2 && first.front() == '"' && first.back() == '"') first = first.substr(1, first.size() - 2);
  std::string program = first.empty() ? std::string() : find_program(first);
  if (program.empty()) return {CommandResult::kNotFound, 0, {}};
  Handover handover(console);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (int error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ); error != 0)
    return {CommandResult::kNotStarted, 0, std::strerror(error)};
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) return {CommandResult::kSignalled, WTERMSIG(status), {}};
  return {CommandResult::kEnded, WEXITSTATUS(status), {}};
}

}  // namespace

std::string find_program(const std::string& name) {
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

CommandResult Shell::run(std::string_view line) {
  std::vector<std::string> words = split_words(line);
  if (words.empty()) return {};
  if (same_word(words[0], "del") || same_word(words[0], "erase")) {
    delete_matching(words, fs_);
    return {};
  }
  return start_and_wait(std::move(words), console_);
}

}  // namespace patmap::platform
