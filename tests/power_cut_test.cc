// The whole program on the sample batch with the power cut at points spread
// over the run, from the first table made to the last index written. The
// disk keeps only what was synced; after each cut every table, memo and index
// file left must be sound, the user's files as they were, and a run started
// again in that folder must write what a run in a fresh folder writes.
//
// The disk changes only at a sync, so a cut anywhere between two syncs leaves
// what a cut just before the second leaves: the cut points are syncs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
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
using patmap::testing::sample_batch;

const std::string kKeys = "n\r\r";  // no downloader, from page 1

// The files a clean run leaves, from a fresh folder, and the files it syncs
// in order.
struct CleanRun {
  std::map<std::string, std::string> files;
  std::vector<std::string> synced;
};

const CleanRun& clean_run() {
  static const CleanRun run = [] {
    CurrentTempDir folder;
    sample_batch().link_into(folder.path());
    FaultInjectingFileSystem disk(patmap::platform::FileSystem::posix());
    EXPECT_EQ(patmap::testing::run_in_process(disk, kKeys).status, 0);
    return CleanRun{patmap::testing::folder_files(folder), disk.synced_files()};
  }();
  return run;
}

bool is_table_file(const std::string& name) {
  return name.ends_with(".dbf") || name.ends_with(".dbt") || name.ends_with(".idx");
}

// The names of the files that one folder has and the other lacks or holds
// otherwise; `only` picks the files compared.
std::string differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b,
                        bool (*only)(const std::string&) = nullptr) {
  std::string out;
  auto differs = [&](const std::string& name, const auto& other) {
    auto it = other.find(name);
    return it == other.end() || it->second != a.at(name);
  };
  for (const auto& [name, bytes] : a)
    if ((!only || only(name)) && differs(name, b)) out += " " + name;
  for (const auto& [name, bytes] : b)
    if ((!only || only(name)) && !a.count(name)) out += " " + name;
  return out;
}

// Runs the sample in the current folder with the power cut during the `n`th
// sync, then leaves the folder as the cut left it. Checks that every table,
// memo and index file there is sound and that the user's files are as they
// were.
void cut_and_check(long n, bool torn) {
  const std::string where = "sync " + std::to_string(n) + " (" + clean_run().synced[static_cast<std::size_t>(n - 1)] +
                            (torn ? ", torn)" : ")");
  sample_batch().link_into(fs::current_path());
  FaultInjectingFileSystem disk(patmap::platform::FileSystem::posix());
  disk.cut_power_at_sync(n, torn);
  patmap::testing::run_in_process(disk, kKeys);
  ASSERT_TRUE(disk.power_was_cut()) << where;
  disk.leave_what_the_cut_left();
  const std::vector<std::string> unsound = patmap::testing::unsound_files(fs::current_path(), sample_batch().names());
  EXPECT_TRUE(unsound.empty()) << where << ": " << unsound.front();
  for (const auto& [name, bytes] : sample_batch().inputs())
    EXPECT_EQ(patmap::testing::read_file(name), bytes) << where << ": " << name;
}

// Before a sync begins, at every fourth sync over the whole run; and a run
// started again afterwards writes what a clean run writes.
TEST(PowerCut, EveryCutLeavesSoundTablesAndTheNextRunWritesWhatACleanRunWrites) {
  const CleanRun& clean = clean_run();
  const long syncs = static_cast<long>(clean.synced.size());
  long points = 0;
  for (long n = 1; n <= syncs; n += 4, ++points) {
    CurrentTempDir folder;
    cut_and_check(n, /*torn=*/false);
    FaultInjectingFileSystem disk(patmap::platform::FileSystem::posix());  // no cut: for its quick syncs
    EXPECT_EQ(patmap::testing::run_in_process(disk, kKeys).status, 0) << "after sync " << n;
    EXPECT_EQ(differences(patmap::testing::folder_files(folder), clean.files), "") << "after sync " << n;
  }
  EXPECT_GE(points, 20);
  EXPECT_TRUE(sample_batch().changed_inputs().empty());
  std::printf("%ld syncs in a run, %ld cut points\n", syncs, points);
}

// A table, memo or index file rewritten in place is synced with some of its
// blocks on the disk and others not when the power goes halfway through: here
// the first block, which holds the header, and nothing after it.
TEST(PowerCut, ASyncStoppedHalfwayLeavesSoundTables) {
  const CleanRun& clean = clean_run();
  long points = 0;
  for (std::size_t i = 0; i < clean.synced.size(); ++i) {
    if (!is_table_file(clean.synced[i])) continue;  // a work file is named only once it is whole
    CurrentTempDir folder;
    cut_and_check(static_cast<long>(i + 1), /*torn=*/true);
    ++points;
  }
  EXPECT_GE(points, 20);
  EXPECT_TRUE(sample_batch().changed_inputs().empty());
}

// Once a run has ended, every table, memo and index file it wrote is on the
// disk as the run left it: a power cut then takes none of them back.
TEST(PowerCut, AfterARunHasEndedEveryTableItWroteIsOnTheDisk) {
  CurrentTempDir folder;
  sample_batch().link_into(folder.path());
  FaultInjectingFileSystem disk(patmap::platform::FileSystem::posix());
  disk.cut_power_at_sync(0);
  EXPECT_EQ(patmap::testing::run_in_process(disk, kKeys).status, 0);
  disk.cut_power_now();
  disk.leave_what_the_cut_left();
  EXPECT_EQ(differences(patmap::testing::folder_files(folder), clean_run().files, is_table_file), "");
}

}  // namespace
