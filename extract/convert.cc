#include "extract/convert.h"

#include <string>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/text.h"

namespace patmap::extract {

namespace {
constexpr std::size_t kBlock = 512;
}  // namespace

void convert_pages(long long start) {
  using namespace platform;
  for (long long n = start;; ++n) {
    check_break();
    const std::string v2a = trim(str(n));
    const std::string vinp = "p" + v2a + ".htm";
    if (!file_exists(vinp)) return;
    const std::string vout = "p" + v2a + ".txt";
    // Neither the open nor the create is tested: a page that cannot be read
    // gives an empty text copy, and a copy that cannot be created gets nothing.
    ByteFile infile = ByteFile::open_read(vinp);
    ByteFile outfile = ByteFile::create(vout);
    while (true) {
      std::string buffer(kBlock, ' ');
      const long v1 = infile.read(buffer.data(), kBlock);
      // Each block is converted by itself, so a CR LF split between two blocks
      // comes out as CR CR LF: deliberate, the copies have always been so.
      buffer = replace_all(buffer, "\n", "\r\n");
      buffer = replace_all(buffer, "\r\r", "\r");
      if (v1 < static_cast<long>(kBlock)) {
        // Only the last block loses its trailing blanks: the buffer's fill and
        // any blanks the page itself ends with.
        const std::string last = rtrim(buffer);
        if (!last.empty()) outfile.write(last);
        break;
      }
      outfile.write(buffer);
    }
    infile.close();
    outfile.close();
  }
}

}  // namespace patmap::extract
