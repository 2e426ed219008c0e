#include "extract/convert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "platform/error.h"
#include "platform/text.h"
#include "tests/support/errors.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/memory_file_system.h"

using patmap::extract::convert_pages;
using patmap::testing::FailingErrors;
using patmap::testing::MemoryFileSystem;
using patmap::testing::RecordingErrors;
using namespace std::string_literals;

namespace {

FailingErrors no_errors;

std::string convert_one(const std::string& page) {
  MemoryFileSystem files;
  files.write("p1.htm", page);
  convert_pages(files, no_errors, 1);
  EXPECT_TRUE(files.exists("p1.txt"));
  return files.read("p1.txt");
}

std::string x(std::size_t n) { return std::string(n, 'x'); }

}  // namespace

TEST(Convert, LineEndsWithinABlock) {
  struct Case {
    std::string page;
    std::string copy;
  };
  const Case cases[] = {
      {"a\r\nb", "a\r\nb"},
      {"a\nb", "a\r\nb"},
      {"a\rb", "a\rb"},
      {"a\r\rb", "a\rb"},
      {"a\r\r\rb", "a\r\rb"},
      {"a\r\r\nb", "a\r\r\nb"},
      {"a\n\nb", "a\r\n\r\nb"},
      {"a\n\rb", "a\r\n\rb"},
      {"\nfirst\nlast\n", "\r\nfirst\r\nlast\r\n"},
      {"a\x1a"
       "b\t\xff",
       "a\x1a"
       "b\t\xff"},  // other bytes pass unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(convert_one(c.page), c.copy) << c.page;
}

TEST(Convert, OnlyTheLastBlockLosesItsTrailingBlanks) {
  struct Case {
    std::string page;
    std::string copy;
  };
  const Case cases[] = {
      {"</html>   ", "</html>"},
      {"</html>\r\n", "</html>\r\n"},
      {"a  \r\nb  \nc ", "a  \r\nb  \r\nc"},  // blanks before a line end stay
      {"   ", ""},
      {"", ""},
      // 1024 bytes: two full blocks written whole, and the third read brings nothing
      {x(1000) + std::string(24, ' '), x(1000) + std::string(24, ' ')},
      // a full block ending in blanks keeps them; the short block after it does not
      {x(500) + std::string(12, ' ') + "y  ", x(500) + std::string(12, ' ') + "y"},
      // a full block grows by one byte per LF
      {"\n" + x(510) + "\n" + "z", "\r\n" + x(510) + "\r\n" + "z"},
  };
  for (const auto& c : cases) EXPECT_EQ(convert_one(c.page), c.copy) << c.page.size();
}

TEST(Convert, EachBlockIsConvertedByItself) {
  // A CR LF split between two blocks gives CR CR LF; a split CR CR stays two CRs.
  EXPECT_EQ(convert_one(x(511) + "\r\ny"), x(511) + "\r\r\ny");
  EXPECT_EQ(convert_one(x(511) + "\r\ry"), x(511) + "\r\ry");
  // a CR CR at the end of a full block becomes one CR, and the block is written shorter
  EXPECT_EQ(convert_one(x(510) + "\r\r\ny"), x(510) + "\r\r\ny");
  EXPECT_EQ(convert_one(x(510) + "\r\r" + "y"), x(510) + "\ry");
}

TEST(Convert, TheReplacementSeesABlockOnlyUpToItsFirstNul) {
  // a NUL before the line feed: the block is left as it is, LF and NUL included
  EXPECT_EQ(convert_one("a\0b\nc"s), "a\0b\nc"s);
  // a NUL after the line feed: the NUL and the rest of the block are lost
  EXPECT_EQ(convert_one("a\nb\0c"s), "a\r\nb");
  // the CR CR step follows the same rule
  EXPECT_EQ(convert_one("a\r\rb\0c"s), "a\rb");
  // ... in a full block too, and the next block still follows
  EXPECT_EQ(convert_one("a\nb\0"s + x(508) + "tail"), "a\r\nbtail");
}

// The copy is the page's 512-byte blocks, each put through the two
// replacements of the platform by itself: checked on pages of random bytes
// from the few that matter, of lengths around block multiples.
TEST(Convert, CopiesAreTheBlocksReplacedOneByOne) {
  std::mt19937 random(12345);
  // With NUL bytes, and without (where a block is converted in one pass).
  const std::string alphabets[] = {{'\r', '\n', '\0', ' ', 'a'}, {'\r', '\n', ' ', 'a', '\r'}};
  for (std::size_t length : {0u, 1u, 511u, 512u, 513u, 1024u, 1500u, 70000u, 65536u + 512u}) {
    for (int round = 0; round < 12; ++round) {
      const std::string& alphabet = alphabets[round % 2];
      std::string page(length, ' ');
      for (char& c : page) c = alphabet[random() % alphabet.size()];
      std::string want;
      for (std::size_t at = 0;; at += 512) {
        std::string block(512, ' ');
        const std::size_t n = std::min<std::size_t>(512, page.size() - std::min(at, page.size()));
        block.replace(0, n, page, std::min(at, page.size()), n);
        block = patmap::platform::replace_all(patmap::platform::replace_all(block, "\n", "\r\n"), "\r\r", "\r");
        if (n < 512) {
          want += patmap::platform::rtrim(block);
          break;
        }
        want += block;
      }
      ASSERT_EQ(convert_one(page), want) << "length " << length << ", round " << round;
    }
  }
}

TEST(Convert, RunsFromTheStartNumberToTheFirstMissingPage) {
  MemoryFileSystem files;
  for (const char* name : {"p1.htm", "p2.htm", "p4.htm"}) files.write(name, std::string(name) + "\n");
  files.write("p2.txt", "an old copy, longer than the new one");
  const auto pages = convert_pages(files, no_errors, 1);
  EXPECT_EQ(pages.start, 1);
  EXPECT_EQ(pages.end, 3);
  EXPECT_TRUE(pages.not_made.empty());
  EXPECT_EQ(files.read("p1.txt"), "p1.htm\r\n");
  EXPECT_EQ(files.read("p2.txt"), "p2.htm\r\n");
  EXPECT_FALSE(files.exists("p3.txt"));
  EXPECT_FALSE(files.exists("p4.txt"));
}

TEST(Convert, NegativeAndZeroPageNumbers) {
  MemoryFileSystem files;
  for (const char* name : {"p-2.htm", "p-1.htm", "p0.htm", "p1.htm"}) files.write(name, name);
  EXPECT_EQ(convert_pages(files, no_errors, -2).end, 2);
  for (const char* name : {"p-2", "p-1", "p0", "p1"})
    EXPECT_EQ(files.read(std::string(name) + ".txt"), std::string(name) + ".htm");
  EXPECT_FALSE(files.exists("p2.txt"));

  MemoryFileSystem none;  // no page for the start number: nothing is written
  none.write("p2.htm", "x");
  EXPECT_EQ(convert_pages(none, no_errors, 1).end, 1);
  EXPECT_FALSE(none.exists("p1.txt"));
  EXPECT_FALSE(none.exists("p2.txt"));
}

TEST(Convert, PageFilesAfterANumber) {
  MemoryFileSystem files;
  for (const char* name : {"p1.htm", "p2.htm", "p4.htm", "p10.htm", "p-1.htm", "p04.htm", "p+5.htm", "P6.htm", "p7.txt",
                           "p8.html", "p.htm", "p9x.htm"})
    files.write(name, "x");
  // The conversion takes a folder of a page's name for a page it cannot read.
  files.make_folder("p11.htm");
  EXPECT_EQ(patmap::extract::count_page_files_after(files, 3), 3);  // p4, p10 and p11
  EXPECT_EQ(patmap::extract::count_page_files_after(files, -3), 6);
  EXPECT_EQ(patmap::extract::count_page_files_after(files, 10), 1);
}

// A copy that cannot be made, or written in full, is asked about; the
// conversion goes on and says which pages it concerns.
TEST(Convert, ACopyThatCannotBeMadeIsAskedAboutAndTheRunGoesOn) {
  MemoryFileSystem files;
  files.write("p1.htm", "one");
  files.write("p2.htm", "two");
  files.write("p3.htm", std::string(200000, 'x'));
  files.write("p4.htm", "four");
  files.make_folder("p1.txt");
  patmap::testing::FaultInjectingFileSystem disk(files);
  disk.fail_on("p3.txt", patmap::testing::FsCall::kWrite, ENOSPC);
  RecordingErrors errors;
  const auto pages = convert_pages(disk, errors, 1);
  EXPECT_EQ(errors.messages(),
            "the file cannot be created [p1.txt (Is a directory)]\n"
            "the file cannot be written [p3.txt (No space left on device)]\n");
  EXPECT_EQ(errors.seen[0].source, "p1.txt");
  EXPECT_EQ(files.kind("p1.txt"), patmap::platform::EntryKind::kFolder);
  EXPECT_EQ(files.read("p2.txt"), "two");
  EXPECT_LT(files.read("p3.txt").size(), 200000u);
  EXPECT_EQ(files.read("p4.txt"), "four");
  EXPECT_EQ(pages.end, 5);
  ASSERT_EQ(pages.not_made.size(), 1u);
  EXPECT_EQ(pages.not_made[0].page, 1);
  ASSERT_EQ(pages.incomplete.size(), 1u);
  EXPECT_EQ(pages.incomplete[0].page, 3);
}

// A page that cannot be read, or is no regular file, is asked about and gives
// an empty text copy, and the conversion goes on; one whose read fails half
// way is asked about and ends its copy there.
TEST(Convert, AnUnreadablePageIsAskedAboutAndGivesAnEmptyCopy) {
  MemoryFileSystem files;
  files.write("p1.htm", "secret");
  files.make_folder("p2.htm");
  files.make_special("p3.htm");  // a FIFO
  files.write("p4.htm", std::string(200000, 'x'));
  files.write("p5.htm", "five");
  patmap::testing::FaultInjectingFileSystem disk(files);
  disk.fail_on("p1.htm", patmap::testing::FsCall::kOpen, EACCES);
  disk.fail_on("p4.htm", patmap::testing::FsCall::kRead, EIO);
  RecordingErrors errors;
  convert_pages(disk, errors, 1);
  for (const char* copy : {"p1.txt", "p2.txt", "p3.txt", "p4.txt"}) {
    EXPECT_TRUE(files.exists(copy)) << copy;
    EXPECT_EQ(files.read(copy), "") << copy;
  }
  EXPECT_EQ(files.read("p5.txt"), "five");
  EXPECT_EQ(errors.messages(),
            "the file cannot be opened [p1.htm (Permission denied)]\n"
            "the file cannot be opened [p2.htm (is a folder)]\n"
            "the file cannot be opened [p3.htm (not a regular file)]\n"
            "the file cannot be read [p4.htm (Input/output error)]\n");
}

// The break flag cannot be reset, so this runs in a child process.
TEST(ConvertDeathTest, CtrlCStopsBeforeTheNextPage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int status = 3;
        MemoryFileSystem files;
        files.write("p1.htm", "one");
        patmap::platform::request_break();
        try {
          convert_pages(files, no_errors, 1);
        } catch (const patmap::platform::RunEnded& e) {
          status = files.exists("p1.txt") ? 4 : e.status();
        }
        std::_Exit(status);
      },
      ::testing::ExitedWithCode(130), "");
}
