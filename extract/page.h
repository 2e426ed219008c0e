// One page of the page extraction as the section extractors see it: the lines
// of its text copy in the line table, walked with a record pointer, and the
// page key that every row of the page carries.
#pragma once

#include <string>
#include <string_view>

#include "extract/line_table.h"
#include "extract/text_rules.h"
#include "platform/table.h"

namespace patmap::extract {

// The tables of the page extraction, by their work areas.
struct PageTables {
  platform::Table& data;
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
  Page(platform::Table& lines, std::string key) : lines_(lines), key_(std::move(key)) {}

  // The page key: "n" followed by the page number.
  const std::string& key() const { return key_; }

  // Section-marker search: from the first line, the first line whose text
  // contains `marker` becomes the current line. When none does, the page
  // stands at the end position and the result is false.
  bool find(std::string_view marker);
  void top();
  // Moves forward by `n` lines; from the last line, and at the end position,
  // to (and staying at) the end position.
  void forward(int n = 1);
  // Moves back one line (from the end position to the last line).
  void back();
  bool at_end() const;

  // The current line without its trailing blanks; "" at the end position.
  // Trailing blanks cannot be told from the field's blank fill, so every rule
  // that reads a line sees the same text either way; scanning only this part
  // keeps a marker search at the cost of the page's bytes.
  std::string_view text() const;
  // The current line as read: padded with blanks to the field's width.
  std::string as_read() const;
  // The current line without leading and trailing blanks.
  std::string trimmed() const;
  bool contains(std::string_view marker) const;

 private:
  platform::Table& lines_;
  std::string key_;
};

// Appends a blank row to `table` holding the page key in `nr`.
void append_row(platform::Table& table, const Page& page);

// Positions `ti` on the page's own patent record through the index on `nr`.
// False when it is not there (the table then stands past its last record).
bool seek_patent_record(platform::Table& ti, const Page& page);

}  // namespace patmap::extract

namespace patmap::extract {

// The first byte of the current line as read ("" and the blank fill read as a
// blank).
char first_byte(const Page& page);

}  // namespace patmap::extract
