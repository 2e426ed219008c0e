/*
 * Tests EchoFile on an in-memory file system and on one that injects faults. They check that each
 * printed line is written as a line feed and then its bytes, and that starting a new file finishes
 * the one before. They also check that an unfinished file leaves the old content under its name,
 * and that a linked name is replaced rather than written through. Failures must come once each,
 * with the system's reason.
 */
#include "platform/echo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/errors.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/memory_file_system.h"

using namespace patmap::platform;
using patmap::testing::FailingErrors;
using patmap::testing::FaultInjectingFileSystem;
using patmap::testing::FsCall;
using patmap::testing::MemoryFileSystem;
using patmap::testing::RecordingErrors;

TEST(Echo, EachLineIsALineFeedThenItsBytes) {
  MemoryFileSystem files;
  FailingErrors errors;
  // The old content is longer than the new, so the exact match below shows the file is replaced
  // whole, with no old bytes left at its end.
  files.write("labels.txt", "an earlier run's content, longer than the new one");
  EchoFile echo;
  echo.start(files, "labels.txt", errors);
  EXPECT_TRUE(echo.is_open());
  echo.print("first");
  echo.print("");
  echo.print("with \r and \x1a and trailing blanks  ");
  echo.print(std::string_view());  // an empty view without a buffer: the line feed alone
  echo.finish();
  EXPECT_FALSE(echo.is_open());
  // A second finish finds no file and returns at once.
  echo.finish();
  // Four prints give four line feeds; the last print was empty, so the file ends in a bare line
  // feed.
  EXPECT_EQ(files.read("labels.txt"), "\nfirst\n\nwith \r and \x1a and trailing blanks  \n");

  // With no print there is no line feed at all.
  echo.start(files, "empty.txt", errors);  // started and finished without a line: an empty file
  echo.finish();
  EXPECT_TRUE(files.exists("empty.txt"));
  EXPECT_EQ(files.read("empty.txt"), "");
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(files.list(&entries).ok());
  std::vector<std::string> left;
  for (const FolderEntry& e : entries) left.push_back(e.name);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"empty.txt", "labels.txt"})) << "no work file is left";
}

TEST(Echo, StartingAnotherFinishesTheFirst) {
  MemoryFileSystem files;
  FailingErrors errors;
  EchoFile echo;
  echo.start(files, "a.txt", errors);
  echo.print("a");
  // start finishes a.txt first, so a.txt is in place holding "\na".
  echo.start(files, "b.txt", errors);
  echo.print("b");
  echo.finish();
  EXPECT_EQ(files.read("a.txt"), "\na");
  EXPECT_EQ(files.read("b.txt"), "\nb");
}

// A stop before the file is finished leaves the name as it was, and a file
// that another name links to is never written.
TEST(Echo, AnUnfinishedFileLeavesTheOldOneAndALinkedFileIsNotWritten) {
  MemoryFileSystem files;
  FailingErrors errors;
  files.write("ipc_rao.txt", "earlier");
  files.write("elsewhere.txt", "someone else's");
  files.link("elsewhere.txt", "labels.txt");
  {
    EchoFile stopped;
    stopped.start(files, "ipc_rao.txt", errors);
    stopped.print("half");
  }
  // The echo went out of scope unfinished: the old content stays and no work file is left.
  EXPECT_EQ(files.read("ipc_rao.txt"), "earlier");
  EXPECT_FALSE(files.exists(work_file_name("ipc_rao.txt")));
  EchoFile echo;
  echo.start(files, "labels.txt", errors);
  echo.print("new");
  echo.finish();
  EXPECT_EQ(files.read("labels.txt"), "\nnew");
  // The link is replaced by a new file; the file it pointed to keeps its bytes.
  EXPECT_EQ(files.read("elsewhere.txt"), "someone else's");
}

TEST(Echo, FailuresAreThePlatformsErrorsWithTheSystemsReason) {
  MemoryFileSystem files;
  {
    RecordingErrors errors;
    EchoFile echo;
    // The folder does not exist, so the file cannot be created.
    echo.start(files, "missing/list0.txt", errors);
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
    FaultInjectingFileSystem disk(files);
    disk.fail(call, 1, ENOSPC, /*sticky=*/true);
    RecordingErrors errors;
    EchoFile echo;
    echo.start(disk, "ipc4.vec", errors);
    // The lines hold 100000 bytes in all, far more than the check below lets through.
    for (int i = 0; i < 20000; ++i) echo.print("0.05");
    echo.finish();
    // Many writes fail, yet the error is reported only once.
    ASSERT_EQ(errors.seen.size(), 1u) << patmap::testing::fs_call_name(call);
    EXPECT_EQ(errors.seen[0].message, "the file cannot be written");
    EXPECT_EQ(errors.seen[0].subject, "ipc4.vec (No space left on device)");
    EXPECT_EQ(errors.seen[0].source, "ipc4.vec");
    if (call == FsCall::kWrite) {
      EXPECT_LT(files.read("ipc4.vec").size(), 100000u);
    }
    EXPECT_FALSE(files.exists(work_file_name("ipc4.vec")));
  }
}
