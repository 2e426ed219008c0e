#include "extract/page_lines.h"

#include <algorithm>

#include "platform/text.h"
#include "platform/text_import.h"

namespace patmap::extract {

platform::Status PageLines::load(platform::File& file, std::int64_t size) {
  clear();
  bytes_.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
  std::size_t got = 0;
  platform::Status s = file.read_at(0, bytes_.data(), bytes_.size(), &got);
  // The record of the line table: one field of kLineWidth.
  platform::TextImport import(kLineWidth, platform::TextImport::piece_limit(kLineWidth, 1));
  auto keep = [this](std::string_view line) {
    // The field's blank fill cannot be told from blanks the line ends with.
    text_.append(platform::rtrim_view(line));
    ends_.push_back(text_.size());
  };
  import.feed(std::string_view(bytes_.data(), got), keep);
  import.finish(keep);
  return s;
}

void PageLines::clear() {
  text_.clear();
  ends_.clear();
}

// One search over the page's text instead of one per line: a match that runs
// over the end of its line is no match, and the search goes on with the next
// line.
std::size_t PageLines::find(std::string_view marker, std::size_t from) const {
  if (marker.empty()) return std::min(from, ends_.size());  // every line holds the empty text
  const std::string_view all(text_);
  std::size_t line = from;
  while (line < ends_.size()) {
    const std::size_t begin = line == 0 ? 0 : ends_[line - 1];
    const std::size_t at = all.find(marker, begin);
    if (at == std::string_view::npos) return ends_.size();
    // The line the match begins in; an empty line holds no match.
    line = static_cast<std::size_t>(std::upper_bound(ends_.begin() + static_cast<std::ptrdiff_t>(line), ends_.end(), at) -
                                    ends_.begin());
    if (line == ends_.size()) return ends_.size();
    if (at + marker.size() <= ends_[line]) return line;
    ++line;
  }
  return ends_.size();
}

std::vector<std::string_view> PageLines::all() const {
  std::vector<std::string_view> lines;
  lines.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) lines.push_back(text(i));
  return lines;
}

}  // namespace patmap::extract
