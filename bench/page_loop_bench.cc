// Measures the page extraction on synthetic batches: pages per second and peak
// memory of a whole patmap run, against the time of a plain copy of the same
// pages. Usage: page_loop_bench [N ...]   (default: 1000 10000)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Wall time in seconds, the child's peak resident size as ru_maxrss gives it (taken as KiB below),
// and its exit status, or -1 when it did not exit normally.
struct Measure {
  double seconds = 0;
  long peak_kib = 0;
  int status = -1;
};

// Runs `argv` in `dir` with `input` on its standard input; wall time and the
// child's own peak resident size.
Measure run(const fs::path& dir, const std::vector<std::string>& argv, const std::string& input) {
  // The pipe becomes the child's standard input. Its write end is closed once the input is
  // written, so the child then reads end of input.
  int in[2];
  if (pipe(in) != 0) std::exit(2);
  // The clock starts before fork, so the time includes starting the child and exec.
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    close(in[0]);
    close(in[1]);
    // Only standard output is thrown away; standard error stays, so the child's messages still
    // appear.
    int devnull = ::open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    // The child exits 126 when it cannot enter the folder and 127 when execv fails.
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  // All of the input is written before waiting, so an input larger than what the pipe holds blocks
  // here until the child reads.
  if (!input.empty() && write(in[1], input.data(), input.size()) < 0) std::perror("write");
  close(in[1]);
  int status = 0;
  struct rusage usage {};
  // wait4 gives the usage of this one child, not of all children.
  wait4(pid, &status, 0, &usage);
  Measure m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peak_kib = usage.ru_maxrss;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes;
  // atol gives 0 for an argument that is not a number.
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000};

  std::printf("%8s %10s %10s %12s %10s %12s\n", "pages", "MB", "run s", "pages/s", "peak MiB", "copy s");
  for (long n : sizes) {
    // The process id and the size in the folder name keep runs and sizes apart. Anything left
    // there from before is removed first.
    fs::path dir = fs::temp_directory_path() / ("patmap-bench-" + std::to_string(getpid()) + "-" + std::to_string(n));
    fs::remove_all(dir);
    fs::create_directories(dir / "pages");
    // The batch generator writes n pages with a fixed seed, so each size gets the same pages every
    // time.
    Measure made = run(dir / "pages", {PATMAP_MAKE_BATCH, ".", std::to_string(n), "--seed", "7"}, "");
    if (made.status != 0) {
      std::fprintf(stderr, "make_batch failed\n");
      return 1;
    }
    std::uintmax_t bytes = 0;
    // The total bytes of the generated pages give the MB column.
    for (auto& entry : fs::directory_iterator(dir / "pages")) bytes += entry.file_size();

    fs::create_directories(dir / "copy");
    // The copy's time is the baseline for patmap's time on the same pages.
    Measure copy = run(dir, {"/bin/cp", "-R", "pages/.", "copy/"}, "");
    fs::remove_all(dir / "copy");

    // The keys answer the start-up dialog without a terminal. A non-zero status is reported, but
    // the row is still printed.
    Measure patmap = run(dir / "pages", {PATMAP_BINARY}, "n\r\r");
    if (patmap.status != 0) std::fprintf(stderr, "patmap ended with status %d\n", patmap.status);
    // pages/s is n over the run's wall time; peak MiB is the KiB figure over 1024.
    std::printf("%8ld %10.1f %10.2f %12.1f %10.1f %12.2f\n", n, static_cast<double>(bytes) / 1e6, patmap.seconds,
                static_cast<double>(n) / patmap.seconds, static_cast<double>(patmap.peak_kib) / 1024.0, copy.seconds);
    std::fflush(stdout);
    fs::remove_all(dir);
  }
  return 0;
}
