#include "extract/page.h"

#include "platform/text.h"

namespace patmap::extract {

namespace {
constexpr std::string_view kLine = "line";
}

bool Page::find(std::string_view marker) {
  lines_.go_top();
  while (!lines_.eof()) {
    if (platform::contains(lines_.text_view(kLine), marker)) return true;
    lines_.skip(1);
  }
  return false;
}

void Page::top() { lines_.go_top(); }

void Page::forward(int n) {
  if (!lines_.eof()) lines_.skip(n);
}

void Page::back() { lines_.skip(-1); }

bool Page::at_end() const { return lines_.eof(); }

std::string_view Page::text() const { return lines_.text_view(kLine); }

std::string Page::as_read() const {
  std::string line(text());
  if (line.size() < kLineWidth) line.resize(kLineWidth, ' ');
  return line;
}

std::string Page::trimmed() const { return platform::trim(text()); }

bool Page::contains(std::string_view marker) const { return platform::contains(text(), marker); }

void append_row(platform::Table& table, const Page& page) {
  table.append_blank();
  table.set_text("nr", page.key());
}

bool seek_patent_record(platform::Table& ti, const Page& page) { return ti.seek(page.key()); }

}  // namespace patmap::extract

namespace patmap::extract {

char first_byte(const Page& page) {
  std::string_view text = page.text();
  return text.empty() ? ' ' : text.front();
}

}  // namespace patmap::extract
