#include "extract/page_lines.h"

#include <algorithm>

#include "platform/error.h"
#include "platform/text.h"
#include "platform/text_import.h"

namespace patmap::extract {

platform::Status PageLines::load(platform::File& file, std::int64_t size) {
  clear();
  bytes_.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
  std::size_t got = 0;
  platform::Status s = file.read_at(0, bytes_.data(), bytes_.size(), &got);
  bytes_.resize(got);
  // The record of the line table: one field of kLineWidth.
  const platform::TextImport rule(kLineWidth, platform::TextImport::piece_limit(kLineWidth, 1));
  rule.split(bytes_, [this](std::string_view line) {
    platform::check_break();
    const std::size_t begin = static_cast<std::size_t>(line.data() - bytes_.data());
    begins_.push_back(begin);
    // The field's blank fill cannot be told from blanks the line ends with.
    ends_.push_back(begin + platform::rtrim_view(line).size());
  });
  return s;
}

void PageLines::clear() {
  begins_.clear();
  ends_.clear();
}

// One search over the page's bytes instead of one per line: a match that does
// not lie wholly within the text of a line (it runs over the line's end, or
// lies where a line end or a NUL cut something off) is passed over.
std::size_t PageLines::find(std::string_view marker, std::size_t from) const {
  if (from >= size()) return size();
  if (marker.empty()) return from;  // every line holds the empty text
  std::size_t at = begins_[from];
  std::size_t line = from;
  while (at < bytes_.size()) {
    platform::check_break();
    const std::size_t hit = platform::find_text(std::string_view(bytes_).substr(at), marker);
    if (hit == std::string_view::npos) return size();
    const std::size_t found = at + hit;
    // The first line that ends after the match begins.
    line = static_cast<std::size_t>(
        std::upper_bound(ends_.begin() + static_cast<std::ptrdiff_t>(line), ends_.end(), found) - ends_.begin());
    if (line == size()) return size();
    if (found >= begins_[line] && found + marker.size() <= ends_[line]) return line;
    // Not within that line: go on from the start of the line (the match lay
    // before it), or from the next one (it ran over the line's end).
    if (found >= begins_[line]) ++line;
    if (line == size()) return size();
    at = begins_[line];
  }
  return size();
}

std::vector<std::string_view> PageLines::all() const {
  std::vector<std::string_view> lines;
  lines.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) lines.push_back(text(i));
  return lines;
}

}  // namespace patmap::extract
