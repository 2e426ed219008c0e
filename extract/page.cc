/*
 * Walks a page's lines with one position, whose end value is the line count, and ties rows to the
 * page: each appended row gets the page key in nr, and the patent record is sought by that key.
 */
#include "extract/page.h"

#include <algorithm>

#include "platform/error.h"
#include "platform/text.h"

namespace patmap::extract {

bool Page::find(std::string_view marker) {
  pos_ = lines_.find(marker, 0);
  return !at_end();
}

void Page::forward(int n) {
  // The sections walk a page line by line: a stop is taken on the way.
  platform::check_break();
  // The cap keeps repeated calls at the end position; a zero or negative n still takes the stop
  // check but does not move.
  if (n > 0) pos_ = std::min(lines_.size(), pos_ + static_cast<std::size_t>(n));
}

void Page::back() {
  if (pos_ > 0) --pos_;
}

bool Page::at_end() const { return pos_ >= lines_.size(); }

std::string_view Page::text() const { return at_end() ? std::string_view() : lines_.text(pos_); }

std::string Page::trimmed() const { return platform::trim(text()); }

bool Page::contains(std::string_view marker) const { return platform::contains(text(), marker); }

void append_row(platform::Table& table, const Page& page) {
  table.append_blank();
  table.set_text("nr", page.key());
}

bool seek_patent_record(platform::Table& ti, const Page& page) { return ti.seek(page.key()); }

char first_byte(const Page& page) {
  std::string_view text = page.text();
  return text.empty() ? ' ' : text.front();
}

}  // namespace patmap::extract
