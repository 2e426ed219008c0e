#include "extract/convert.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string>
#include <vector>

#include "extract/page_names.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/text.h"

namespace patmap::extract {

namespace {

constexpr std::size_t kBlock = 512;
// The page is read this many blocks at a time; the blocks are still converted
// one by one, each by itself, so the copy is what block-wise copying gives.
constexpr std::size_t kBlocksPerRead = 128;

// Every `from` in `text` replaced by `to`, onto the end of `out`, the way the
// page conversion's replacement works: it sees `text` only up to its first
// NUL byte, and when that part holds `from`, the result is that part replaced
// (the NUL and the rest are lost); otherwise `text` stays whole.
void replace_into(std::string_view text, std::string_view from, std::string_view to, std::string& out) {
  const std::string_view seen = text.substr(0, text.find('\0'));
  std::size_t at = seen.find(from);
  if (at == std::string_view::npos) {
    out.append(text);
    return;
  }
  std::size_t start = 0;
  for (; at != std::string_view::npos; at = seen.find(from, start)) {
    out.append(seen.substr(start, at - start));
    out.append(to);
    start = at + from.size();
  }
  out.append(seen.substr(start));
}

// Where the next CR, LF or NUL stands in `text` from `at`; text.size() when
// none does.
std::size_t next_special(std::string_view text, std::size_t at) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128();
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, nul));
    if (const int mask = _mm_movemask_epi8(hit))
      return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; at < text.size(); ++at)
    if (text[at] == '\r' || text[at] == '\n' || text[at] == '\0') return at;
  return text.size();
}

// The two replacements in one pass, for a block without a NUL (where each
// sees the whole block): an LF comes out as CR LF, and a CR that would follow
// a CR not yet paired goes with it. False, with `out` as it was, when the
// block holds a NUL.
bool convert_plain_block(std::string_view block, std::string& out) {
  const std::size_t before = out.size();
  bool pending_cr = false;  // the last byte out was a CR that the next CR pairs with
  auto carriage_return = [&] {
    if (pending_cr) {
      pending_cr = false;  // a CR CR pair comes out as its first CR
    } else {
      out.push_back('\r');
      pending_cr = true;
    }
  };
  for (std::size_t at = 0; at < block.size();) {
    const std::size_t special = next_special(block, at);
    if (special > at) {
      out.append(block.substr(at, special - at));
      pending_cr = false;
    }
    if (special == block.size()) break;
    const char c = block[special];
    if (c == '\0') {
      out.resize(before);
      return false;
    }
    carriage_return();
    if (c == '\n') {
      out.push_back('\n');
      pending_cr = false;
    }
    at = special + 1;
  }
  return true;
}

// One block as the copy has it, onto the end of `out`: every LF to CR LF,
// then every CR CR to CR. Each block is converted by itself, so a CR LF split
// between two blocks comes out as CR CR LF: deliberate, the copies have
// always been so.
void convert_block(std::string_view block, std::string& scratch, std::string& out) {
  if (convert_plain_block(block, out)) return;
  scratch.clear();
  replace_into(block, "\n", "\r\n", scratch);
  replace_into(scratch, "\r\r", "\r", out);
}

// The buffers of the conversion, kept from page to page.
struct Buffers {
  std::vector<char> chunk = std::vector<char>(kBlock * kBlocksPerRead);
  std::string scratch;
  std::string copy;
};

// Converts the page `page` into its copy; records in `result` a copy that could
// not be made whole.
void convert_page(platform::FileSystem& fs, platform::ErrorHandler& errors, long long page, const std::string& vinp,
                  const std::string& vout, Buffers& b, ConvertedPages& result) {
  using namespace platform;
  // A page that cannot be opened (or is no regular file) gives an empty text
  // copy once the question is answered with Ignore.
  ByteFile infile = ByteFile::open_read(fs, vinp);
  if (!infile.ok()) errors.report({"the file cannot be opened", vinp + infile.status().in_parentheses(), vinp});
  // A new file: a stale copy of that name (a link, a FIFO, another user's
  // file) is replaced, or, when it cannot be, never read in its place.
  std::unique_ptr<File> out;
  if (Status s = fs.create(vout, &out); !s.ok()) {
    out.reset();
    result.not_made.push_back({page, s});
    errors.report({"the file cannot be created", vout + s.in_parentheses(), vout});
  }
  std::int64_t written = 0;
  bool failed = false;
  // What the blocks read so far came to, written in one piece.
  auto write = [&] {
    if (out != nullptr && !failed && !b.copy.empty()) {
      if (Status s = out->write_at(written, b.copy); !s.ok()) {
        failed = true;  // later bytes are dropped as well
        result.incomplete.push_back({page, s});
        errors.report({"the file cannot be written", vout + s.in_parentheses(), vout});
      }
      written += static_cast<std::int64_t>(b.copy.size());
    }
  };
  while (true) {
    check_break();
    const long got = infile.read(b.chunk.data(), b.chunk.size());
    // A read that fails ends the copy as the end of the page would.
    if (infile.ok() && !infile.status().ok())
      errors.report({"the file cannot be read", vinp + infile.status().in_parentheses(), vinp});
    const std::size_t n = got > 0 ? static_cast<std::size_t>(got) : 0;
    std::size_t at = 0;
    b.copy.clear();
    for (; at + kBlock <= n; at += kBlock)
      convert_block(std::string_view(b.chunk.data() + at, kBlock), b.scratch, b.copy);
    if (n == b.chunk.size()) {
      write();
      continue;
    }
    // The block that brings fewer than 512 bytes (none, or a failed read) is
    // the last: the blanks that fill it behind the bytes read, and any the
    // page itself ends with, are dropped.
    std::string last(kBlock, ' ');
    last.replace(0, n - at, b.chunk.data() + at, n - at);
    const std::size_t before = b.copy.size();
    convert_block(last, b.scratch, b.copy);
    b.copy.resize(before + rtrim_view(std::string_view(b.copy).substr(before)).size());
    write();
    break;
  }
}

}  // namespace

ConvertedPages convert_pages(platform::FileSystem& fs, platform::ErrorHandler& errors, long long start) {
  Buffers buffers;
  ConvertedPages result;
  result.start = start;
  for (long long n = start;; ++n) {
    platform::check_break();
    const std::string vinp = page_file_name(n);
    result.end = n;
    if (!fs.exists(vinp)) return result;
    convert_page(fs, errors, n, vinp, text_copy_name(n), buffers, result);
  }
}

std::string page_file_name(long long n) { return page_name(n, ".htm"); }

std::string text_copy_name(long long n) { return page_name(n, ".txt"); }

long long count_page_files_after(platform::FileSystem& fs, long long n) {
  long long count = 0;
  std::vector<platform::FolderEntry> entries;
  // A folder that cannot be listed (one that may not be read) counts none:
  // the pages themselves were opened by name.
  (void)fs.list(&entries);
  // Only the names the conversion would look for: "p04.htm" is never read.
  for (const platform::FolderEntry& entry : entries)
    if (const auto k = page_number(entry.name, ".htm", Letters::kExact); k && *k > n) ++count;
  return count;
}

}  // namespace patmap::extract
