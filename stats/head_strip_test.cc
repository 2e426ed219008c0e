/*
 * Tests head_strip_copy on real files in a temporary directory. A table of cases covers head
 * lengths, header lines and the three conversions, and a separate test shows that only the short
 * last block loses its trailing blanks. Further tests cover a missing work file and injected open,
 * read and write faults, checking the reported message and what is left on disk.
 */
#include "stats/head_strip.h"

#include <gtest/gtest.h>

#include <string>

#include <cerrno>

#include "tests/support/errors.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_dir.h"

namespace {

using patmap::stats::BlockConversion;
using patmap::stats::head_strip_copy;
using patmap::stats::HeadStripUse;
using namespace std::string_literals;

class HeadStrip : public ::testing::Test {
 protected:
  // Each call rewrites work.txt and reads final.txt back whole, so one fixture serves every case
  // in turn.
  std::string copy(const std::string& work, int head, const std::string& header, BlockConversion conversion) {
    dir_.write("work.txt", work);
    head_strip_copy(patmap::platform::FileSystem::posix(), errors_,
                    {dir_.file("work.txt"), dir_.file("final.txt"), head, header, conversion});
    return dir_.read("final.txt");
  }
  patmap::testing::TempDir dir_;
  patmap::testing::FailingErrors errors_;
};

TEST_F(HeadStrip, Uses) {
  struct Case {
    const char* what;
    std::string work;
    int head;
    std::string header;
    BlockConversion conversion;
    std::string want;
  };
  const auto crlf = BlockConversion::kLineFeedToCrLf;
  const auto none = BlockConversion::kNone;
  const auto eof = BlockConversion::kEofToBlank;
  const std::string header = "id,label,x,y,normalized weight,cluster";
  // Worked case: for "\n12\n3456\nx" with head 4, the head reads "\n12\n" and keeps "12". The
  // rest, "3456\nx", is the short block, which becomes "3456\r\nx", so the result is
  // "123456\r\nx".
  const Case cases[] = {
      {"number list", "\n1234567\n7654321\nx", 4, "", crlf, "1234567\r\n7654321\r\nx"},
      {"empty list", "\nx", 4, "", crlf, "x"},
      {"one record", "\n123\nx", 4, "", crlf, "123\r\nx"},
      {"blank number after the first", "\n123\n\n456\nx", 4, "", crlf, "123\r\n\r\n456\r\nx"},
      {"two-character first number loses its line end", "\n12\n3456\nx", 4, "", crlf, "123456\r\nx"},
      {"one-character first number takes the next one's first", "\n1\n23\nx", 4, "", crlf, "123\r\nx"},
      {"blank first number disappears with its line", "\n\n123\nx", 4, "", crlf, "123\r\nx"},
      {"third character blank is lost", "\nab cd\nx", 4, "", crlf, "abcd\r\nx"},
      {"location list", "\nBerlin, DE\nDelft, NL\n", 4, "", none, "Berlin, DE\nDelft, NL\n"},
      {"no locations", "\n", 4, "", none, ""},
      {"location ending in a blank", "\nAb, \nCd, \n", 4, "", none, "Ab, \nCd, \n"},
      {"class list", "\n  1\n  3", 1, "", eof, "  1\n  3"},
      {"map file", "1,\"Abcdef gh\",1\r\n2,\"x\x1ay\",2\r\n", 10, header, eof,
       header + "\n1,\"Abcdefgh\",1\r\n2,\"x y\",2\r\n"},
      {"empty map file", "", 10, header, eof, header + "\n"},
      {"a lone CR in the head stays", "\rab\ncd\n", 4, "", none, "\rabcd\n"},
      // a NUL in a block neither stops the conversion nor loses the rest of the block
      {"NUL in a map file block", "1,\"Abcdef\",1\r\n2,\"x\x1ay\0z\",2\r\n3,\"\0\x1a\"\r\n"s, 10, header, eof,
       header + "\n1,\"Abcdef\",1\r\n2,\"x y\0z\",2\r\n3,\"\0 \"\r\n"s},
      {"NUL in a list block", "\n123\n4\0\n5\nx"s, 4, "", crlf, "123\r\n4\0\r\n5\r\nx"s},
  };
  for (const auto& c : cases) EXPECT_EQ(copy(c.work, c.head, c.header, c.conversion), c.want) << c.what;
}

TEST_F(HeadStrip, OnlyTheShortBlockLosesItsTrailingBlanks) {
  // After the 4-byte head exactly one 512-byte block is left; it is appended unchanged, and the
  // short block after it is empty, so the 12 blanks stay.
  std::string full = "\nabc" + std::string(500, 'x') + std::string(12, ' ');  // 4 + 512 bytes
  EXPECT_EQ(copy(full, 4, "", BlockConversion::kNone), "abc" + std::string(500, 'x') + std::string(12, ' '));
  // The 7 extra bytes form the short block, which alone is right-trimmed to "tail".
  std::string longer = full + "tail   ";
  EXPECT_EQ(copy(longer, 4, "", BlockConversion::kNone), "abc" + std::string(500, 'x') + std::string(12, ' ') + "tail");
}

// A work file that cannot be opened or read, and a final file that cannot be
// written, are asked about; after Ignore the final file holds what could be
// copied.
TEST_F(HeadStrip, MissingWorkFileGivesTheHeaderAlone) {
  // A work file that does not exist (ENOENT) is not reported, so only the header line and its line
  // feed are written.
  head_strip_copy(patmap::platform::FileSystem::posix(), errors_,
                  {dir_.file("absent.txt"), dir_.file("out.txt"), 10, "hdr", BlockConversion::kEofToBlank});
  EXPECT_EQ(dir_.read("out.txt"), "hdr\n");
}

TEST_F(HeadStrip, FailuresAreAskedAbout) {
  using patmap::testing::FsCall;
  struct Case {
    const char* what;
    FsCall call;
    std::string file;  // the file the fault is aimed at
    int error;
    std::string message;
    std::string want;
  };
  // The 2000 extra bytes make the work file longer than the 10-byte head, so block reads follow
  // the head read.
  const std::string work = "1,\"a\",1\r\n" + std::string(2000, 'x');
  const Case cases[] = {
      {"a work file that cannot be opened", FsCall::kOpen, "work.txt", EACCES,
       "the file cannot be opened [work.txt (Permission denied)]", "hdr\n"},
      {"a failing read", FsCall::kRead, "work.txt", EIO, "the file cannot be read [work.txt (Input/output error)]",
       "hdr\n"},
      {"a full disk", FsCall::kWrite, "final.txt.tmp", ENOSPC,
       "the file cannot be written [final.txt (No space left on device)]", ""},
  };
  for (const Case& c : cases) {
    patmap::testing::CurrentTempDir dir;
    dir.write("work.txt", work);
    // An earlier final file is put in place so that the check below shows it replaced by the
    // header alone.
    dir.write("final.txt", "an earlier run's");
    patmap::testing::FaultInjectingFileSystem disk(patmap::platform::FileSystem::posix());
    // Only the named file's given call fails, with the given errno; every other call goes through
    // to the POSIX file system.
    disk.fail_on(c.file, c.call, c.error);
    patmap::testing::RecordingErrors errors;
    head_strip_copy(disk, errors, {"work.txt", "final.txt", 10, "hdr", BlockConversion::kEofToBlank});
    // Each case expects exactly one message, newline-terminated, in the form the failed open, read
    // or write produces.
    EXPECT_EQ(errors.messages(), c.message + "\n") << c.what;
    // An empty want skips the content check; in the full-disk case only the absence of the
    // temporary file is checked.
    if (!c.want.empty()) {
      EXPECT_EQ(dir.read("final.txt"), c.want) << c.what;
    }
    // In every case, failing or not, no temporary file is left behind.
    EXPECT_FALSE(dir.exists("final.txt.tmp")) << c.what;
    // The work file stays byte for byte as written.
    EXPECT_EQ(dir.read("work.txt"), work) << c.what;
  }
}

}  // namespace
