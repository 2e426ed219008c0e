#include "stats/head_strip.h"

#include "platform/files.h"
#include "platform/text.h"

namespace patmap::stats {

namespace p = patmap::platform;

namespace {

constexpr std::size_t kBlock = 512;

std::string convert(std::string block, BlockConversion conversion) {
  switch (conversion) {
    case BlockConversion::kLineFeedToCrLf:
      return p::replace_bytes(block, "\n", "\r\n");
    case BlockConversion::kEofToBlank:
      return p::replace_bytes(block, p::chr(26), " ");
    case BlockConversion::kNone:
      break;
  }
  return block;
}

}  // namespace

void head_strip_copy(const HeadStripUse& use) {
  p::ByteFile in = p::ByteFile::open_read(use.work_file);
  p::ByteFile out = p::ByteFile::create(use.final_file);
  if (!use.header_line.empty()) out.write(use.header_line + "\n");

  // Trailing blanks of the head go too, even where they belong inside the
  // first line: the head is treated as a whole, deliberately.
  std::string head(static_cast<std::size_t>(use.head_length), ' ');
  long got = in.read(head.data(), head.size());
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  head = p::rtrim(p::replace_bytes(p::replace_bytes(head, "\r\n", ""), "\n", ""));
  if (!head.empty()) out.write(head);

  std::string block(kBlock, ' ');
  for (;;) {
    long n = in.read(block.data(), kBlock);
    std::string bytes = convert(block.substr(0, n > 0 ? static_cast<std::size_t>(n) : 0), use.conversion);
    if (n < static_cast<long>(kBlock)) {
      out.write(p::rtrim(bytes));
      break;
    }
    out.write(bytes);
  }
  in.close();
  out.close();
}

}  // namespace patmap::stats
