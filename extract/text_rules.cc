/*
 * Implements both steps with the platform's 1-based `at` search, where 0 means the mark is absent.
 */
#include "extract/text_rules.h"

#include "platform/text.h"

namespace patmap::extract {

std::string remove_tags(std::string text, std::initializer_list<std::string_view> tags) {
  for (std::string_view tag : tags) text = platform::replace_all(text, tag, "");
  return text;
}

std::string text_before(std::string_view text, std::string_view mark) {
  std::size_t pos = platform::at(mark, text);
  // Worked example: "<" stands at 11 in "Mar., 1990<", so 10 characters are kept; a mark at
  // position 1 also gives "".
  return pos == 0 ? std::string() : std::string(text.substr(0, pos - 1));
}

}  // namespace patmap::extract
