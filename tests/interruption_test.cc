// The whole program stopped at spread-out moments of every phase: by Ctrl-C,
// SIGTERM and SIGHUP, which it handles (every table is closed, the status is
// 128 plus the signal), and by SIGKILL, which it cannot handle (so what is on
// disk must be sound at every moment). After each stop every table, memo and
// index file must be sound, and a later run in the same folder must leave
// exactly what a run in a clean folder leaves.
//
// The moments are aimed by watching which files the program has open (the page
// it converts or extracts, the step of a later phase it is in), never by fixed
// sleeps, so the test holds in a build of any speed.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/file_checks.h"
#include "tests/support/program.h"
#include "tools/synthetic_batch.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using patmap::testing::RunResult;
using patmap::testing::StartedProgram;
using patmap::testing::TempDir;

const std::string kKeys = "n\r\r";  // keep the pages, begin with page 1
constexpr long long kPages = 40;

enum Phase { kStartUp, kConversion, kExtraction, kLocations, kWeights, kDiversity, kEnded, kPhaseCount };
const char* const kPhaseNames[kPhaseCount] = {"start-up",      "conversion", "extraction",   "location statistics",
                                              "class weights", "diversity",  "(ended first)"};

// How far a run has come: the phase, and in it the page (conversion,
// extraction) or the step, told by the files open in that step.
struct Progress {
  Phase phase = kStartUp;
  long long step = 0;
  auto operator<=>(const Progress&) const = default;
};

// The steps of the later phases, by the file that is open from that step on
// (the files that every phase opens tell nothing).
const std::map<std::string, Progress>& step_files() {
  static const std::map<std::string, Progress> files = {
      {"data.dbf", {kExtraction, 0}},    {"list0.txt", {kLocations, 1}},   {"list.txt", {kLocations, 2}},
      {"words.dbf", {kLocations, 3}},    {"temp2.dbf", {kLocations, 4}},   {"temp.txt", {kLocations, 5}},
      {"cit_inv.txt", {kLocations, 6}},  {"word.idx", {kLocations, 7}},    {"vos.dbf", {kWeights, 1}},
      {"ipc.idx", {kWeights, 2}},        {"labels.txt", {kWeights, 3}},    {"vos3.txt", {kWeights, 4}},
      {"ipc3.vec", {kWeights, 5}},       {"ipc3.cls", {kWeights, 6}},      {"vos4.txt", {kWeights, 7}},
      {"ipc4.vec", {kWeights, 8}},       {"ipc4.cls", {kWeights, 9}},      {"cos_ipc3.dbf", {kDiversity, 1}},
      {"cos_ipc4.dbf", {kDiversity, 2}}, {"ipc_rao.txt", {kDiversity, 3}},
  };
  return files;
}

// The number N of a page file "p<N><extension>", or 0.
long long page_number(const std::string& name, std::string_view extension) {
  if (name.size() <= 1 + extension.size() || name.front() != 'p' || !name.ends_with(extension)) return 0;
  const std::string digits = name.substr(1, name.size() - 1 - extension.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoll(digits);
}

// How far a run is that has these files open.
Progress progress_of(const std::vector<std::string>& open_files) {
  Progress progress;
  long long text_page = 0;
  for (std::string name : open_files) {
    if (name.ends_with(".tmp")) name.resize(name.size() - 4);  // a file being written before it is renamed
    if (long long page = page_number(name, ".htm")) progress = std::max(progress, Progress{kConversion, page});
    if (long long page = page_number(name, ".txt")) text_page = page;
    auto it = step_files().find(name);
    if (it != step_files().end()) progress = std::max(progress, it->second);
  }
  // The conversion writes the text copy of its page; the extraction reads it.
  if (progress.phase == kExtraction) progress.step = text_page;
  return progress;
}

// The program started in a folder and watched through the files it has open:
// how far it has come, and when each phase was first seen.
class WatchedRun {
 public:
  explicit WatchedRun(const TempDir& dir) : program_(dir, kKeys) { first_seen_.fill(Clock::now()); }

  StartedProgram& program() { return program_; }
  const Progress& reached() const { return reached_; }
  Clock::time_point first_seen(Phase phase) const { return first_seen_[phase]; }

  // Looks once; false when the program has ended.
  bool look() {
    if (program_.ended()) return false;
    std::vector<std::string> open_files;
    const std::string fds = "/proc/" + std::to_string(program_.pid()) + "/fd";
    if (DIR* dir = ::opendir(fds.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        char target[4096];
        const ssize_t n = ::readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target);
        if (n > 0) open_files.push_back(fs::path(std::string(target, static_cast<std::size_t>(n))).filename());
      }
      ::closedir(dir);
    }
    const Progress now = progress_of(open_files);
    for (int p = reached_.phase + 1; p <= now.phase; ++p) first_seen_[p] = Clock::now();
    reached_ = std::max(reached_, now);
    return true;
  }

  // Looks until the program has come as far as `progress`, or has ended.
  void follow_until(const Progress& progress) {
    while (look() && reached_ < progress) std::this_thread::sleep_for(100us);
  }
  void follow_until(Clock::time_point when) {
    while (look() && Clock::now() < when) std::this_thread::sleep_for(100us);
  }

 private:
  StartedProgram program_;
  Progress reached_;
  std::array<Clock::time_point, kPhaseCount> first_seen_;
};

// The batch, the clean run's files, and the length of each of its phases:
// once per test process.
class Reference {
 public:
  Reference() {
    patmap::tools::write_batch(batch_.path(), kPages, 1, 1);
    for (const char* name : {"ipc.dbf", "cos_ipc3.dbf", "cos_ipc4.dbf"})
      fs::copy_file(patmap::testing::source_dir() / "samples" / name, batch_.path() / name);

    TempDir clean;
    lay_out(clean);
    WatchedRun run(clean);
    run.follow_until(Progress{kEnded, 0});
    const Clock::time_point end = Clock::now();
    result_ = run.program().wait();
    // A phase that went by unseen (too short for the watcher) keeps the length 0.
    for (int p = kConversion; p <= kDiversity && p <= run.reached().phase; ++p) {
      const Clock::time_point next = p == kDiversity ? end : run.first_seen(static_cast<Phase>(p + 1));
      length_[p] = next - run.first_seen(static_cast<Phase>(p));
    }
    files_ = patmap::testing::folder_files(clean);
  }

  // Copies the batch into `dir`.
  void lay_out(const TempDir& dir) const {
    for (const auto& entry : fs::directory_iterator(batch_.path()))
      fs::copy_file(entry.path(), dir.path() / entry.path().filename());
  }
  const RunResult& result() const { return result_; }
  Clock::duration length(Phase phase) const { return length_[phase]; }

  // What `dir` holds that the clean run did not leave, one line per file.
  std::vector<std::string> differences(const TempDir& dir) const {
    std::vector<std::string> differences;
    auto files = patmap::testing::folder_files(dir);
    for (const auto& [name, bytes] : files_) {
      auto it = files.find(name);
      if (it == files.end())
        differences.push_back(name + " is missing");
      else if (it->second != bytes)
        differences.push_back(name + " differs");
    }
    for (const auto& [name, bytes] : files)
      if (!files_.contains(name)) differences.push_back(name + " was not left by the clean run");
    return differences;
  }

 private:
  TempDir batch_;
  RunResult result_;
  std::array<Clock::duration, kPhaseCount> length_{};
  std::map<std::string, std::string> files_;
};

struct Stop {
  Progress at;   // the page or step at which the signal comes
  double later;  // and then this fraction of the phase's length in the clean run
  int signal;
};

struct Stopped {
  Phase hit;  // the phase the run was in at the signal
  RunResult run;
};

// Starts a run in `dir` and stops it as `stop` says.
Stopped stopped_run(const Reference& reference, const TempDir& dir, const Stop& stop) {
  WatchedRun run(dir);
  run.follow_until(stop.at);
  if (stop.later > 0)
    run.follow_until(Clock::now() +
                     std::chrono::duration_cast<Clock::duration>(reference.length(stop.at.phase) * stop.later));
  // Held still while its phase is read, so that the signal comes where it was read.
  ::kill(run.program().pid(), SIGSTOP);
  Phase hit = run.look() ? run.reached().phase : kEnded;
  ::kill(run.program().pid(), stop.signal);
  ::kill(run.program().pid(), SIGCONT);
  RunResult result = run.program().wait();
  if (result.status == 0) hit = kEnded;  // the signal came after the last check for it
  return {hit, result};
}

const char* signal_name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "SIGKILL";
  }
}

TEST(Interruption, EveryStopLeavesSoundFilesAndARunAfterItGivesTheSameOutputs) {
  const Reference reference;
  ASSERT_EQ(reference.result().status, 0) << reference.result().output;

  // Each row: one folder, stopped six times (each run after the stop before),
  // then run to the end. Later phases are stopped before earlier ones too, so
  // that a run meets what a stop further on has left behind.
  const Stop chains[][6] = {
      {{{kConversion, 2}, 0, SIGINT},
       {{kExtraction, 1}, 0, SIGKILL},
       {{kLocations, 3}, 0, SIGTERM},
       {{kWeights, 1}, 0, SIGKILL},
       {{kDiversity, 1}, 0, SIGKILL},
       {{kConversion, 2 * kPages / 3}, 0, SIGHUP}},
      {{{kDiversity, 2}, .3, SIGINT},
       {{kWeights, 3}, 0, SIGKILL},
       {{kExtraction, kPages / 5}, 0, SIGKILL},
       {{kConversion, kPages / 3}, 0, SIGTERM},
       {{kLocations, 1}, 0, SIGKILL},
       {{kExtraction, kPages}, 0, SIGTERM}},
      {{{kExtraction, 2 * kPages / 5}, 0, SIGHUP},
       {{kLocations, 5}, 0, SIGKILL},
       {{kDiversity, 2}, .6, SIGKILL},
       {{kConversion, kPages - 1}, 0, SIGKILL},
       {{kWeights, 5}, 0, SIGTERM},
       {{kExtraction, 4 * kPages / 5}, 0, SIGINT}},
      {{{kWeights, 8}, 0, SIGHUP},
       {{kDiversity, 2}, .45, SIGTERM},
       {{kExtraction, 3 * kPages / 5}, 0, SIGKILL},
       {{kLocations, 6}, 0, SIGINT},
       {{kDiversity, 2}, .1, SIGKILL},
       {{kWeights, 9}, 0, SIGKILL}},
  };
  std::map<Phase, std::map<int, int>> hits;  // phase -> signal -> stops
  for (const auto& chain : chains) {
    TempDir dir;
    reference.lay_out(dir);
    for (const Stop& stop : chain) {
      // On a busy machine the watcher can fall behind a short phase: a stop
      // that came in a later phase, or after the run had ended, is made again.
      for (int attempt = 0; attempt < 3; ++attempt) {
        const auto [hit, run] = stopped_run(reference, dir, stop);
        ++hits[hit][stop.signal];
        const std::string where = std::string(signal_name(stop.signal)) + " aimed at " + kPhaseNames[stop.at.phase] +
                                  " " + std::to_string(stop.at.step) + ", came in " + kPhaseNames[hit];
        if (hit != kEnded) {
          if (stop.signal == SIGKILL)
            EXPECT_EQ(run.signal, SIGKILL) << where << "\n" << run.output;
          else
            EXPECT_EQ(run.status, 128 + stop.signal) << where << "\n" << run.output;
        }
        for (const std::string& problem : patmap::testing::unsound_files(dir.path()))
          ADD_FAILURE() << where << ": " << problem;
        if (hit == stop.at.phase) break;
      }
    }
    const RunResult rerun = patmap::testing::run_program(dir, kKeys);
    EXPECT_EQ(rerun.status, 0) << rerun.output;
    EXPECT_EQ(rerun.output, reference.result().output);
    for (const std::string& difference : reference.differences(dir)) ADD_FAILURE() << difference;
  }

  int stops = 0;
  std::printf("stops by phase:\n");
  for (const auto& [phase, by_signal] : hits) {
    std::printf("  %-20s", kPhaseNames[phase]);
    for (const auto& [signal, count] : by_signal) {
      std::printf(" %s %d", signal_name(signal), count);
      if (phase != kEnded) stops += count;
    }
    std::printf("\n");
  }
  std::printf("%d interruption points\n", stops);
  EXPECT_GE(stops, 20);
  for (Phase phase : {kConversion, kExtraction, kLocations, kWeights, kDiversity})
    EXPECT_TRUE(hits.contains(phase)) << "no stop came in " << kPhaseNames[phase];
}

TEST(Interruption, CtrlCInsideALargePageEndsPromptly) {
  TempDir dir;
  const std::string line = "<p>One line of a very large page, written over and over again.</p>\n";
  std::string page;
  while (page.size() < 50u << 20) page += line;
  dir.write("p1.htm", page);
  dir.write("p2.htm", "two\n");

  StartedProgram program(dir, kKeys);
  // The copy's first piece on disk: the page is being converted.
  std::error_code ec;
  while (!program.ended() && (fs::file_size(dir.path() / "p1.txt", ec) == 0 || ec)) std::this_thread::sleep_for(1ms);
  ASSERT_FALSE(program.ended());
  const Clock::time_point signalled = Clock::now();
  ::kill(program.pid(), SIGINT);
  const RunResult run = program.wait();
  const auto took = std::chrono::duration<double>(Clock::now() - signalled).count();

  EXPECT_EQ(run.status, 130) << run.output;
  EXPECT_LT(took, 5.0) << "seconds from the signal to the end";
  // The conversion stopped inside the page: the copy (at least as long as the
  // page when whole) has only the pieces written before the signal.
  EXPECT_LT(fs::file_size(dir.path() / "p1.txt"), page.size());
  EXPECT_FALSE(dir.exists("p2.txt"));
  EXPECT_TRUE(patmap::testing::unsound_files(dir.path()).empty());
  std::printf("ended %.3f s after the signal\n", took);
}

}  // namespace
