/*
 * Serves the line table's records as page lines: line i moves the table to record i + 1.
 */
#include "extract/line_table.h"

namespace patmap::extract {

std::size_t LineTable::size() const { return static_cast<std::size_t>(table_.record_count()); }

std::string_view LineTable::text(std::size_t i) const {
  table_.go_to(static_cast<std::int64_t>(i) + 1);
  return table_.text_view(kLineField);
}

}  // namespace patmap::extract
