// The whole program on the sample batch with the power cut at points spread
// over the run, from the first table made to the last index written. The
// disk keeps only what was synced; after each cut every table, memo and index
// file left must be sound, the user's files as they were, and a run started
// again in that folder must write what a run in a fresh folder writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/in_process_run.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/file_checks.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using patmap::testing::CurrentTempDir;
using patmap::testing::FaultInjectingFileSystem;
using patmap::testing::FsCall;
using patmap::testing::sample_batch;

const std::string kKeys = "n\r\r";  // no downloader, from page 1

// The files a clean run leaves, from a fresh folder, and how many syncs it makes.
struct CleanRun {
  std::map<std::string, std::string> files;
  long syncs = 0;
};

const CleanRun& clean_run() {
  static const CleanRun run = [] {
    CurrentTempDir folder;
    sample_batch().link_into(folder.path());
    FaultInjectingFileSystem disk(patmap::platform::FileSystem::posix());
    EXPECT_EQ(patmap::testing::run_in_process(disk, kKeys).status, 0);
    return CleanRun{patmap::testing::folder_files(folder), disk.calls(FsCall::kSync)};
  }();
  return run;
}

TEST(PowerCut, EveryCutLeavesSoundTablesAndTheNextRunWritesWhatACleanRunWrites) {
  const CleanRun& clean = clean_run();
  const long syncs = clean.syncs;
  ASSERT_GT(syncs, 40);
  // Forty points spread over the run; each alternately finds its sync not
  // begun or torn halfway.
  constexpr long kPoints = 210;
  std::set<std::string> cut_in;
  for (long point = 0; point < kPoints; ++point) {
    const long n = 1 + point * (syncs - 1) / (kPoints - 1);
    const bool torn = point % 2 == 1;
    const std::string where = "sync " + std::to_string(n) + (torn ? ", torn" : "");
    CurrentTempDir folder;
    sample_batch().link_into(folder.path());
    {
      FaultInjectingFileSystem disk(patmap::platform::FileSystem::posix());
      disk.cut_power_at_sync(n, torn);
      patmap::testing::run_in_process(disk, kKeys);
      ASSERT_TRUE(disk.power_was_cut()) << where;
      disk.leave_what_the_cut_left();
      cut_in.insert(disk.cut_in());
    }
    const std::vector<std::string> unsound = patmap::testing::unsound_files(folder.path(), sample_batch().names());
    EXPECT_TRUE(unsound.empty()) << where << ": " << unsound.front();
    for (const auto& [name, bytes] : sample_batch().inputs())
      EXPECT_EQ(folder.read(name), bytes) << where << ": " << name;

    FaultInjectingFileSystem disk(patmap::platform::FileSystem::posix());  // no cut: for its quick syncs
    EXPECT_EQ(patmap::testing::run_in_process(disk, kKeys).status, 0) << where;
    const std::map<std::string, std::string> again = patmap::testing::folder_files(folder);
    EXPECT_EQ(again.size(), clean.files.size()) << where;
    for (const auto& [name, bytes] : clean.files) {
      auto it = again.find(name);
      EXPECT_TRUE(it != again.end() && it->second == bytes) << where << ": " << name << " differs";
    }
  }
  EXPECT_TRUE(sample_batch().changed_inputs().empty());
  std::string files;
  for (const std::string& name : cut_in) files += " " + name;
  std::printf("%ld syncs in a run; cuts met the syncs of%s\n", syncs, files.c_str());
}

}  // namespace
