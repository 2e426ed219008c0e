#include "extract/convert.h"

#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/text.h"

namespace patmap::extract {

namespace {

constexpr std::size_t kBlock = 512;
// The page is read this many blocks at a time; the blocks are still converted
// one by one, each by itself, so the copy is what block-wise copying gives.
constexpr std::size_t kBlocksPerRead = 128;

// One block as the copy has it: every LF to CR LF, then every CR CR to CR.
// Each block is converted by itself, so a CR LF split between two blocks
// comes out as CR CR LF: deliberate, the copies have always been so.
std::string converted(std::string block) {
  block = platform::replace_all(block, "\n", "\r\n");
  return platform::replace_all(block, "\r\r", "\r");
}

void convert_page(platform::FileSystem& fs, const std::string& vinp, const std::string& vout) {
  using namespace platform;
  // Neither the open nor the create is tested: a page that cannot be read
  // (or is no regular file) gives an empty text copy, and a copy that cannot
  // be created gets nothing.
  ByteFile infile = ByteFile::open_read(fs, vinp);
  std::unique_ptr<File> out;
  if (!fs.create(vout, &out).ok()) out.reset();
  BufferedWriter outfile(std::move(out));
  std::vector<char> chunk(kBlock * kBlocksPerRead);
  while (true) {
    check_break();
    const long got = infile.read(chunk.data(), chunk.size());
    const std::size_t n = got > 0 ? static_cast<std::size_t>(got) : 0;
    std::size_t at = 0;
    for (; at + kBlock <= n; at += kBlock) outfile.append(converted(std::string(chunk.data() + at, kBlock)));
    if (n == chunk.size()) continue;
    // The block that brings fewer than 512 bytes (none, or a failed read) is
    // the last: the blanks that fill it behind the bytes read, and any the
    // page itself ends with, are dropped.
    std::string last(kBlock, ' ');
    last.replace(0, n - at, chunk.data() + at, n - at);
    outfile.append(rtrim(converted(std::move(last))));
    break;
  }
  outfile.finish();
}

}  // namespace

void convert_pages(platform::FileSystem& fs, long long start) {
  for (long long n = start;; ++n) {
    platform::check_break();
    const std::string v2a = platform::trim(platform::str(n));
    const std::string vinp = "p" + v2a + ".htm";
    if (!fs.exists(vinp)) return;
    convert_page(fs, vinp, "p" + v2a + ".txt");
  }
}

}  // namespace patmap::extract
