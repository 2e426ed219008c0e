#include "platform/echo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "tests/support/errors.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_dir.h"

using namespace patmap::platform;
using patmap::testing::CurrentTempDir;
using patmap::testing::FailingErrors;
using patmap::testing::FaultInjectingFileSystem;
using patmap::testing::FsCall;
using patmap::testing::RecordingErrors;

TEST(Echo, EachLineIsALineFeedThenItsBytes) {
  CurrentTempDir dir;
  FailingErrors errors;
  dir.write("labels.txt", "an earlier run's content, longer than the new one");
  EchoFile echo;
  echo.start(FileSystem::posix(), "labels.txt", errors);
  EXPECT_TRUE(echo.is_open());
  echo.print("first");
  echo.print("");
  echo.print("with \r and \x1a and trailing blanks  ");
  echo.print(std::string_view());  // an empty view without a buffer: the line feed alone
  echo.finish();
  EXPECT_FALSE(echo.is_open());
  echo.finish();
  EXPECT_EQ(dir.read("labels.txt"), "\nfirst\n\nwith \r and \x1a and trailing blanks  \n");

  echo.start(FileSystem::posix(), "empty.txt", errors);  // started and finished without a line: an empty file
  echo.finish();
  EXPECT_TRUE(dir.exists("empty.txt"));
  EXPECT_EQ(dir.read("empty.txt"), "");
  EXPECT_EQ(std::vector<std::string>{}, [] {
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(".")) left.push_back(e.path().filename().string());
    std::erase(left, "labels.txt");
    std::erase(left, "empty.txt");
    return left;
  }()) << "no work file is left";
}

TEST(Echo, StartingAnotherFinishesTheFirst) {
  CurrentTempDir dir;
  FailingErrors errors;
  EchoFile echo;
  echo.start(FileSystem::posix(), "a.txt", errors);
  echo.print("a");
  echo.start(FileSystem::posix(), "b.txt", errors);
  echo.print("b");
  echo.finish();
  EXPECT_EQ(dir.read("a.txt"), "\na");
  EXPECT_EQ(dir.read("b.txt"), "\nb");
}

// A stop before the file is finished leaves the name as it was, and a file
// that another name links to is never written.
TEST(Echo, AnUnfinishedFileLeavesTheOldOneAndALinkedFileIsNotWritten) {
  CurrentTempDir dir;
  FailingErrors errors;
  dir.write("ipc_rao.txt", "earlier");
  dir.write("elsewhere.txt", "someone else's");
  std::filesystem::create_hard_link("elsewhere.txt", "labels.txt");
  {
    EchoFile stopped;
    stopped.start(FileSystem::posix(), "ipc_rao.txt", errors);
    stopped.print("half");
  }
  EXPECT_EQ(dir.read("ipc_rao.txt"), "earlier");
  EXPECT_FALSE(dir.exists(work_file_name("ipc_rao.txt")));
  EchoFile echo;
  echo.start(FileSystem::posix(), "labels.txt", errors);
  echo.print("new");
  echo.finish();
  EXPECT_EQ(dir.read("labels.txt"), "\nnew");
  EXPECT_EQ(dir.read("elsewhere.txt"), "someone else's");
}

TEST(Echo, FailuresAreThePlatformsErrorsWithTheSystemsReason) {
  CurrentTempDir dir;
  {
    RecordingErrors errors;
    EchoFile echo;
    echo.start(FileSystem::posix(), "missing/list0.txt", errors);
    ASSERT_EQ(errors.seen.size(), 1u);
    EXPECT_EQ(errors.seen[0].message, "cannot create");
    EXPECT_EQ(errors.seen[0].subject, "file 'missing/list0.txt' (No such file or directory)");
    EXPECT_EQ(errors.seen[0].source, "missing/list0.txt");
    EXPECT_FALSE(echo.is_open());
    echo.print("goes nowhere");  // after Ignore
    echo.finish();
  }
  // A full disk: asked once, when the write fails; after Ignore the file holds
  // what could be written.
  for (const FsCall call : {FsCall::kWrite, FsCall::kRename}) {
    FaultInjectingFileSystem disk(FileSystem::posix());
    disk.fail(call, 1, ENOSPC, /*sticky=*/true);
    RecordingErrors errors;
    EchoFile echo;
    echo.start(disk, "ipc4.vec", errors);
    for (int i = 0; i < 20000; ++i) echo.print("0.05");
    echo.finish();
    ASSERT_EQ(errors.seen.size(), 1u) << patmap::testing::fs_call_name(call);
    EXPECT_EQ(errors.seen[0].message, "the file cannot be written");
    EXPECT_EQ(errors.seen[0].subject, "ipc4.vec (No space left on device)");
    EXPECT_EQ(errors.seen[0].source, "ipc4.vec");
    if (call == FsCall::kWrite) {
      EXPECT_LT(dir.read("ipc4.vec").size(), 100000u);
    }
    EXPECT_FALSE(dir.exists(work_file_name("ipc4.vec")));
  }
}
