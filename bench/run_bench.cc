// The whole run against a plain copy: for each batch size, generates a batch of
// synthetic pages with make_batch (once, kept in the data folder), copies the
// page files into a fresh folder with cp, and runs patmap on the batch with
// the sample class table and similarity matrices, so that every phase runs.
// Both are timed side by side on a warm cache, best of a few runs; patmap's
// peak resident memory is the child's own.
//
// Usage: run_bench <data-folder> [pages ...]   (default: 1000 10000 100000)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kTries = 3;

struct Measure {
  double seconds = 0;
  long peak_kib = 0;
  int status = -1;
};

// Runs `argv` in `dir` with `input` on its standard input and its output
// thrown away: wall time and the child's own peak resident size.
Measure run(const fs::path& dir, const std::vector<std::string>& argv, const std::string& input) {
  int in[2];
  if (pipe(in) != 0) std::exit(2);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    close(in[0]);
    close(in[1]);
    int devnull = ::open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  if (!input.empty() && write(in[1], input.data(), input.size()) < 0) std::perror("write");
  close(in[1]);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  Measure m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peak_kib = usage.ru_maxrss;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return m;
}

// Reads every file of `dir` once, so that both contenders start warm.
std::uintmax_t warm(const fs::path& dir) {
  std::uintmax_t bytes = 0;
  std::vector<char> buffer(1 << 20);
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::FILE* f = std::fopen(entry.path().c_str(), "rb");
    if (f == nullptr) continue;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f)) bytes += n;
    std::fclose(f);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: run_bench <data-folder> [pages ...]\n");
    return 2;
  }
  const fs::path data = fs::absolute(argv[1]);
  std::vector<long> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000, 100000};

  std::printf("%8s %9s %10s %10s %8s %10s\n", "pages", "MB", "patmap s", "cp s", "ratio", "peak MiB");
  for (long n : sizes) {
    const std::string count = std::to_string(n);
    const fs::path pages = data / ("pages-" + count);
    if (!fs::exists(pages / ("p" + count + ".htm"))) {
      fs::remove_all(pages);
      fs::create_directories(pages);
      if (run(pages, {PATMAP_MAKE_BATCH, ".", count, "--seed", "7"}, "").status != 0) {
        std::fprintf(stderr, "make_batch failed\n");
        return 1;
      }
    }
    const std::uintmax_t bytes = warm(pages);

    Measure copy{1e9, 0, 0}, patmap{1e9, 0, 0};
    for (int t = 0; t < kTries; ++t) {
      const fs::path target = data / "copy";
      fs::remove_all(target);
      fs::create_directories(target);
      Measure c = run(data, {"/bin/cp", "-R", pages.string() + "/.", target.string()}, "");
      fs::remove_all(target);
      copy.seconds = std::min(copy.seconds, c.seconds);

      // The run's folder: the pages linked in, the sample tables copied.
      const fs::path folder = data / "run";
      fs::remove_all(folder);
      fs::create_directories(folder);
      for (const auto& entry : fs::directory_iterator(pages))
        fs::create_hard_link(entry.path(), folder / entry.path().filename());
      for (const char* table : {"ipc.dbf", "cos_ipc3.dbf", "cos_ipc4.dbf"})
        fs::copy_file(fs::path(PATMAP_SOURCE_DIR) / "samples" / table, folder / table);
      // "n" and Enter for the two questions; Ignore for any error question
      // (a count too large for its field in a large batch), within what the
      // pipe takes before the child reads.
      std::string keys = "n\r";
      keys.append(60000, 'i');
      Measure p = run(folder, {PATMAP_BINARY}, keys);
      if (p.status != 0) std::fprintf(stderr, "patmap ended with status %d\n", p.status);
      patmap.seconds = std::min(patmap.seconds, p.seconds);
      patmap.peak_kib = std::max(patmap.peak_kib, p.peak_kib);
      fs::remove_all(folder);
    }
    std::printf("%8ld %9.1f %10.2f %10.2f %8.2f %10.1f\n", n, static_cast<double>(bytes) / 1e6, patmap.seconds,
                copy.seconds, patmap.seconds / copy.seconds, static_cast<double>(patmap.peak_kib) / 1024.0);
    std::fflush(stdout);
  }
  return 0;
}
