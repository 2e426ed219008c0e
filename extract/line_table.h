// The line table: one line of the current page per record.
#pragma once

#include <cstddef>

namespace patmap::extract {

// The width of the field `line`. A line "as read" is its text padded with
// blanks to this width; some rules depend on that fill.
inline constexpr std::size_t kLineWidth = 7690;

}  // namespace patmap::extract
