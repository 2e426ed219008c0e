#include "stats/head_strip.h"

#include <cerrno>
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

void head_strip_copy(p::FileSystem& fs, p::ErrorHandler& errors, const HeadStripUse& use) {
  p::ByteFile in = p::ByteFile::open_read(fs, use.work_file);
  // The work file was written just before; when it is not there at all, its
  // writer has reported why.
  if (!in.ok() && in.status().code() != ENOENT)
    errors.report({"the file cannot be opened", use.work_file + in.status().in_parentheses(), use.work_file});
  // Reports a failed read once: the reads after it bring nothing.
  bool told = false;
  auto read = [&](char* buffer, std::size_t n) {
    const long got = in.read(buffer, n);
    if (in.ok() && !in.status().ok() && !told) {
      told = true;
      errors.report({"the file cannot be read", use.work_file + in.status().in_parentheses(), use.work_file});
    }
    return got;
  };
  p::NewFile out(fs, errors, use.final_file);
  if (!use.header_line.empty()) {
    out.append(use.header_line);
    out.append('\n');
  }

  // Trailing blanks of the head go too, even where they belong inside the
  // first line: the head is treated as a whole, deliberately.
  std::string head(static_cast<std::size_t>(use.head_length), ' ');
  long got = read(head.data(), head.size());
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  out.append(p::rtrim(p::replace_bytes(p::replace_bytes(head, "\r\n", ""), "\n", "")));

  std::vector<char> chunk(kBlock * kBlocksPerRead);
  for (;;) {
    long n = read(chunk.data(), chunk.size());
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
