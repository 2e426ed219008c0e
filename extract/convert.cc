#include "extract/convert.h"

#include <charconv>
#include <filesystem>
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
    const std::string vinp = page_file_name(n);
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

std::string page_file_name(long long n) {
  const std::string number = platform::trim(platform::str(n));
  return "p" + number + ".htm";
}

long long count_page_files_after(long long n) {
  long long count = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it(".", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() < 6 || name.front() != 'p' || !name.ends_with(".htm")) continue;
    long long k = 0;
    const char* first = name.data() + 1;
    const char* last = name.data() + name.size() - 4;
    const auto read = std::from_chars(first, last, k);
    // Only the names the conversion would look for: "p04.htm" is never read.
    if (read.ec != std::errc() || read.ptr != last || k <= n || page_file_name(k) != name) continue;
    if (platform::file_exists(name)) ++count;
  }
  return count;
}

}  // namespace patmap::extract
