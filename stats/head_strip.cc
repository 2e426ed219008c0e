#include "stats/head_strip.h"

#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace patmap::stats {

namespace p = patmap::platform;

namespace {

constexpr std::size_t kBlock = 512;
// Blocks read at a time; each is still converted by itself.
constexpr std::size_t kBlocksPerRead = 128;

std::string convert(std::string_view block, BlockConversion conversion) {
  switch (conversion) {
    case BlockConversion::kLineFeedToCrLf:
      return p::replace_bytes(block, "\n", "\r\n");
    case BlockConversion::kEofToBlank:
      return p::replace_bytes(block, p::chr(26), " ");
    case BlockConversion::kNone:
      break;
  }
  return std::string(block);
}

}  // namespace

void head_strip_copy(p::FileSystem& fs, const HeadStripUse& use) {
  p::ByteFile in = p::ByteFile::open_read(fs, use.work_file);
  std::unique_ptr<p::File> file;
  if (!fs.create(use.final_file, &file).ok()) file.reset();
  p::BufferedWriter out(std::move(file));
  if (!use.header_line.empty()) {
    out.append(use.header_line);
    out.append('\n');
  }

  // Trailing blanks of the head go too, even where they belong inside the
  // first line: the head is treated as a whole, deliberately.
  std::string head(static_cast<std::size_t>(use.head_length), ' ');
  long got = in.read(head.data(), head.size());
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  out.append(p::rtrim(p::replace_bytes(p::replace_bytes(head, "\r\n", ""), "\n", "")));

  std::vector<char> chunk(kBlock * kBlocksPerRead);
  for (;;) {
    long n = in.read(chunk.data(), chunk.size());
    const std::size_t size = n > 0 ? static_cast<std::size_t>(n) : 0;
    std::size_t at = 0;
    for (; at + kBlock <= size; at += kBlock)
      out.append(convert(std::string_view(chunk.data() + at, kBlock), use.conversion));
    if (size == chunk.size()) continue;
    // Only the block that brings fewer than 512 bytes loses its trailing blanks.
    out.append(p::rtrim(convert(std::string_view(chunk.data() + at, size - at), use.conversion)));
    break;
  }
  out.finish();
}

}  // namespace patmap::stats
