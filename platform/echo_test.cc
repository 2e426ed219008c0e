#include "platform/echo.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/errors.h"
#include "tests/support/temp_dir.h"

using namespace patmap::platform;
using patmap::testing::CurrentTempDir;
using patmap::testing::FailingErrors;
using patmap::testing::RecordingErrors;

TEST(Echo, EachLineIsALineFeedThenItsBytes) {
  CurrentTempDir dir;
  RecordingErrors errors;
  dir.write("labels.txt", "an earlier run's content, longer than the new one");
  EchoFile echo;
  echo.start(FileSystem::posix(), "labels.txt", errors);
  EXPECT_TRUE(echo.is_open());
  echo.print("first");
  echo.print("");
  echo.print("with \r and \x1a and trailing blanks  ");
  echo.close();
  EXPECT_FALSE(echo.is_open());
  echo.close();
  EXPECT_EQ(dir.read("labels.txt"), "\nfirst\n\nwith \r and \x1a and trailing blanks  ");
  EXPECT_TRUE(errors.seen.empty());

  echo.start(FileSystem::posix(), "empty.txt", errors);  // started and closed without a line: an empty file
  echo.close();
  EXPECT_TRUE(dir.exists("empty.txt"));
  EXPECT_EQ(dir.read("empty.txt"), "");
}

TEST(Echo, StartingAnotherClosesTheFirst) {
  CurrentTempDir dir;
  FailingErrors errors;
  EchoFile echo;
  echo.start(FileSystem::posix(), "a.txt", errors);
  echo.print("a");
  echo.start(FileSystem::posix(), "b.txt", errors);
  echo.print("b");
  echo.close();
  EXPECT_EQ(dir.read("a.txt"), "\na");
  EXPECT_EQ(dir.read("b.txt"), "\nb");
}

TEST(Echo, AFileThatCannotBeCreatedIsThePlatformsError) {
  CurrentTempDir dir;
  RecordingErrors errors;
  EchoFile echo;
  echo.start(FileSystem::posix(), "missing/list0.txt", errors);
  ASSERT_EQ(errors.seen.size(), 1u);
  EXPECT_EQ(errors.seen[0].subject, "file 'missing/list0.txt' (No such file or directory)");
  EXPECT_FALSE(echo.is_open());
  echo.print("goes nowhere");  // after Ignore
  echo.close();
}

TEST(EchoFileEmpty, AnEmptyViewWithoutABufferPrintsTheLineFeedAlone) {
  CurrentTempDir dir;
  FailingErrors errors;
  EchoFile echo;
  echo.start(FileSystem::posix(), "e.txt", errors);
  echo.print(std::string_view());
  echo.print("x");
  echo.close();
  EXPECT_EQ(dir.read("e.txt"), "\n\nx");
}
