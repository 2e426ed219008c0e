// The line table: one line of the current page per record of "data.dbf".
#pragma once

#include "extract/lines.h"
#include "platform/table.h"

namespace patmap::extract {

// The name of the line table's one field.
inline constexpr std::string_view kLineField = "line";

// The records of the line table as a page's lines, read where the table holds
// them. The table's position is this object's to move.
class LineTable : public Lines {
 public:
  explicit LineTable(platform::Table& table) : table_(table) {}
  std::size_t size() const override;
  std::string_view text(std::size_t i) const override;

 private:
  platform::Table& table_;
};

}  // namespace patmap::extract
