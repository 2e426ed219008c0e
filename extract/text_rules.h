// Two text steps that the section extractors and the location normalisation
// all take: removing tags, and the text before a mark.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace patmap::extract {

// Every occurrence of each tag replaced by nothing, one pass per tag in the
// order given (so a tag that only forms once another is gone stays).
std::string remove_tags(std::string text, std::initializer_list<std::string_view> tags);

// The part of `text` before the first `mark`; "" when `text` has no `mark`.
std::string text_before(std::string_view text, std::string_view mark);

}  // namespace patmap::extract
