/*
 * Tests of the byte-file layer, each run inside a scratch directory. They check that existence
 * tests and erasure tell files from folders, and that reads give counts and then zero at the end.
 * They also check that create truncates, that a handle from a failed open fails every call, and
 * that moving a handle carries its open file along.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/test_scratch.h"

using namespace patmap::platform;
using patmap::testing::ScratchDir;

TEST(Files, ExistsAndErase) {
  ScratchDir dir;
  dir.write("a.htm", "x");
  std::filesystem::create_directory("folder.htm");
  EXPECT_TRUE(file_exists("a.htm"));
  EXPECT_FALSE(file_exists("b.htm"));
  EXPECT_FALSE(file_exists("folder.htm"));  // a folder is not a file
  erase_file("a.htm");
  EXPECT_FALSE(file_exists("a.htm"));
  erase_file("a.htm");  // silent when absent
  erase_file("folder.htm");
  EXPECT_TRUE(std::filesystem::exists("folder.htm"));
}

TEST(Files, ReadGivesTheCountThenZeroAtTheEnd) {
  ScratchDir dir;
  std::string bytes(1000, 'a');
  // Bytes 10 to 12 hold a NUL, a carriage return and 0x1a, so the comparison below shows whether
  // any byte was translated on the way in.
  bytes[10] = '\0';
  bytes[11] = '\r';
  bytes[12] = '\x1a';
  dir.write("in.bin", bytes);
  ByteFile in = ByteFile::open_read("in.bin");
  ASSERT_TRUE(in.ok());
  char buf[512];
  // The 1000 bytes are read in 512-byte pieces: first 512, then the remaining 488, then 0 on this
  // and every later read.
  EXPECT_EQ(in.read(buf, 512), 512);
  EXPECT_EQ(std::string(buf, 512), bytes.substr(0, 512));  // no translation
  EXPECT_EQ(in.read(buf, 512), 488);
  EXPECT_EQ(in.read(buf, 512), 0);
  EXPECT_EQ(in.read(buf, 512), 0);
}

TEST(Files, CreateTruncatesAndWritesRawBytes) {
  ScratchDir dir;
  // The old content is longer than the new one, so a create that did not truncate would leave old
  // bytes after "a\nb\r\n".
  dir.write("out.txt", "old content that is longer");
  {
    ByteFile out = ByteFile::create("out.txt");
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.write("a\nb\r\n"), 5);
    // An empty write succeeds with a count of 0, not -1.
    EXPECT_EQ(out.write(""), 0);
  }  // closed by the destructor
  EXPECT_EQ(dir.read("out.txt"), "a\nb\r\n");
}

TEST(Files, AFailedOpenOrCreateGivesAHandleThatAlwaysFails) {
  ScratchDir dir;
  char buf[16];
  ByteFile missing = ByteFile::open_read("missing.htm");
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.read(buf, sizeof buf), -1);
  EXPECT_EQ(missing.write("x"), -1);
  missing.close();  // harmless

  ByteFile nowhere = ByteFile::create("no/such/folder/out.txt");
  EXPECT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.write("x"), -1);
  EXPECT_EQ(nowhere.read(buf, sizeof buf), -1);

  // A folder opens but cannot be read.
  std::filesystem::create_directory("p1.htm");
  ByteFile folder = ByteFile::open_read("p1.htm");
  EXPECT_EQ(folder.read(buf, sizeof buf), -1);

  // Reading a file opened for writing fails, writing one opened for reading too.
  dir.write("r.txt", "abc");
  ByteFile r = ByteFile::open_read("r.txt");
  EXPECT_EQ(r.write("x"), -1);
  ByteFile w = ByteFile::create("w.txt");
  EXPECT_EQ(w.read(buf, sizeof buf), -1);
}

TEST(Files, MovingTakesTheFileAlong) {
  ScratchDir dir;
  ByteFile a = ByteFile::create("m.txt");
  ByteFile b = std::move(a);
  // After the move, a holds no file, so its write fails and adds nothing.
  EXPECT_FALSE(a.ok());  // NOLINT(bugprone-use-after-move): the moved-from handle fails
  EXPECT_EQ(a.write("x"), -1);
  EXPECT_EQ(b.write("y"), 1);
  ByteFile c;
  c = std::move(b);
  EXPECT_EQ(c.write("z"), 1);
  c.close();
  // Only the writes through b and c reach the file, in order.
  EXPECT_EQ(dir.read("m.txt"), "yz");
}
