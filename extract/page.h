// One page of the page extraction as the section extractors see it: its lines,
// walked with a position, and the page key that every row of the page carries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "extract/lines.h"
#include "extract/text_rules.h"
#include "platform/table.h"

namespace patmap::extract {

// The record tables a page's rows go to.
struct PageTables {
  platform::Table& ti;
  platform::Table& patref;
  platform::Table& litref;
  platform::Table& inv;
  platform::Table& ass;
  platform::Table& usclass;
  platform::Table& intclass;
};

class Page {
 public:
  // Stands on the first line.
  Page(const Lines& lines, std::string key) : lines_(lines), key_(std::move(key)) {}

  // The page key: "n" followed by the page number.
  const std::string& key() const { return key_; }

  // Section-marker search: from the first line, the first line whose text
  // contains `marker` becomes the current line. When none does, the page
  // stands at the end position and the result is false.
  bool find(std::string_view marker);
  // Moves forward by `n` (at least 0) lines; from the last line, and at the
  // end position, to (and staying at) the end position.
  void forward(int n = 1);
  // Moves back one line (from the end position to the last line; the first
  // line stays where it is).
  void back();
  bool at_end() const;

  // The current line without its trailing blanks; "" at the end position.
  // Trailing blanks cannot be told from the field's blank fill, so every rule
  // that reads a line sees the same text either way; scanning only this part
  // keeps a marker search at the cost of the page's bytes.
  std::string_view text() const;
  // The current line without leading and trailing blanks.
  std::string trimmed() const;
  bool contains(std::string_view marker) const;

 private:
  const Lines& lines_;
  std::string key_;
  std::size_t pos_ = 0;  // lines_.size() is the end position
};

// Appends a blank row to `table` holding the page key in `nr`.
void append_row(platform::Table& table, const Page& page);

// Positions `ti` on the page's own patent record through the index on `nr`.
// False when it is not there (the table then stands past its last record).
bool seek_patent_record(platform::Table& ti, const Page& page);

// The first byte of the current line as read ("" and the blank fill read as a
// blank).
char first_byte(const Page& page);

}  // namespace patmap::extract
