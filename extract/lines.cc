#include "extract/lines.h"

#include "platform/error.h"
#include "platform/text.h"

namespace patmap::extract {

std::string as_read(std::string_view text) {
  std::string line = platform::left(text, kLineWidth);
  line.resize(kLineWidth, ' ');
  return line;
}

std::size_t Lines::find(std::string_view marker, std::size_t from) const {
  for (std::size_t i = from; i < size(); ++i) {
    // A page of millions of lines must not hold up a stop.
    platform::check_break();
    if (platform::contains(text(i), marker)) return i;
  }
  return size();
}

LineList::LineList(std::vector<std::string> lines) : lines_(std::move(lines)) {
  for (std::string& line : lines_) line = platform::rtrim(platform::left(line, kLineWidth));
}

}  // namespace patmap::extract
