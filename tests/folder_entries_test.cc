// Entries of the run folder that are not plain files: pages that are a device,
// a FIFO or a folder, and symbolic links that carry the names of the run's
// outputs. The run neither hangs on them nor writes through them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "tests/support/program.h"
#include "tests/support/tables.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using patmap::testing::copy_samples;
using patmap::testing::folder_files;
using patmap::testing::read_table;
using patmap::testing::run_program;
using patmap::testing::source_dir;
using patmap::testing::StartedProgram;
using patmap::testing::TempDir;

// Each is asked about (it cannot be opened) and, after Ignore, gives an empty copy.
TEST(FolderEntries, PagesThatAreNotFilesAreAskedAboutAndGiveEmptyCopies) {
  TempDir dir;
  fs::create_symlink("/dev/zero", dir.path() / "p1.htm");    // endless: read, it would fill the disk
  ASSERT_EQ(::mkfifo(dir.file("p2.htm").c_str(), 0600), 0);  // opened for reading, it would wait for a writer
  fs::create_directory(dir.path() / "p3.htm");
  dir.write("p4.htm", "four\n");

  StartedProgram program(dir, "n\riii\r");
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  auto copy_size = [&] {
    std::error_code ec;
    const auto size = fs::file_size(dir.path() / "p1.txt", ec);
    return ec ? 0 : size;
  };
  while (!program.ended() && std::chrono::steady_clock::now() < deadline && copy_size() < (1u << 20))
    std::this_thread::sleep_for(10ms);
  ASSERT_LT(copy_size(), 1u << 20) << "the copy of the device grows";  // the program is killed on the way out
  ASSERT_TRUE(program.ended()) << "the run hangs";
  const auto run = program.wait();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("the file cannot be opened: p1.htm (not a regular file)\nQuit or Ignore? (q/i) \ni\n"
                            "the file cannot be opened: p2.htm (not a regular file)\nQuit or Ignore? (q/i) \ni\n"
                            "the file cannot be opened: p3.htm (is a folder)\nQuit or Ignore? (q/i) \ni\n"),
            std::string::npos)
      << run.output;

  for (const char* copy : {"p1.txt", "p2.txt", "p3.txt"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / copy))) << copy;
    EXPECT_EQ(fs::file_size(dir.path() / copy), 0u) << copy;
  }
  EXPECT_EQ(dir.read("p4.txt"), "four\r\n");
  EXPECT_EQ(read_table(dir.file("ti")).size(), 4u);  // each gives its page's record, and the run goes on
  EXPECT_TRUE(fs::is_symlink(dir.path() / "p1.htm"));
  EXPECT_TRUE(fs::is_fifo(dir.path() / "p2.htm"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "p3.htm"));
}

// Symbolic links and hard links alike: a file elsewhere is never changed.
TEST(FolderEntries, LinksNamedAsOutputsAreReplacedNeverWrittenThrough) {
  // A run without links, for the names the run writes and their bytes.
  TempDir clean;
  copy_samples(clean);
  ASSERT_EQ(run_program(clean, "n\r\r").status, 0);
  const auto expected = folder_files(clean);

  // Every name the run leaves behind, and the line table that it erases.
  std::set<std::string> names = {"data.dbf"};
  for (const auto& [name, bytes] : expected)
    if (!fs::exists(source_dir() / "samples" / name)) names.insert(name);
  for (const char* name : {"list.txt", "cit_inv.txt", "ipc_rao.txt", "ti.dbt", "nr.idx", "p3.txt"})
    ASSERT_TRUE(names.contains(name)) << name;

  TempDir dir, outside;
  copy_samples(dir);
  bool hard = false;
  for (const std::string& name : names) {
    outside.write(name, "outside " + name);
    if (hard)
      fs::create_hard_link(outside.path() / name, dir.path() / name);
    else
      fs::create_symlink(outside.path() / name, dir.path() / name);
    hard = !hard;
  }
  const auto run = run_program(dir, "n\r\r");
  EXPECT_EQ(run.status, 0) << run.output;

  const auto files = folder_files(dir);
  for (const std::string& name : names) {
    EXPECT_EQ(outside.read(name), "outside " + name) << name;
    if (!expected.contains(name)) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / name))) << name;
      continue;
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / name))) << name;
    EXPECT_TRUE(files.contains(name) && files.at(name) == expected.at(name)) << name << " is not as in the clean run";
  }
}

}  // namespace
