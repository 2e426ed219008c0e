// The lines of one page as the section extractors read them, whatever holds
// them: the line table of a run, or a list of strings in a test.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace patmap::extract {

// The width of a line: the line table's field holds this many bytes, so a
// longer line is cut to it. A line "as read" is its text padded with blanks
// to this width; some rules depend on that fill.
inline constexpr std::size_t kLineWidth = 7690;

// `text` as the line table holds it: cut or blank-filled to kLineWidth.
std::string as_read(std::string_view text);

class Lines {
 public:
  virtual ~Lines() = default;
  // The number of lines of the page.
  virtual std::size_t size() const = 0;
  // Line `i` (from 0, below size()) without its trailing blanks. The view
  // stays valid until the next call on these lines.
  virtual std::string_view text(std::size_t i) const = 0;
  // The first line from `from` on whose text contains `marker`; size() when
  // none does.
  virtual std::size_t find(std::string_view marker, std::size_t from) const;
};

// Lines held in memory, each taken as the line table would take it: cut to
// kLineWidth. Its trailing blanks, like the field's blank fill, are not seen.
class LineList : public Lines {
 public:
  explicit LineList(std::vector<std::string> lines);
  std::size_t size() const override { return lines_.size(); }
  std::string_view text(std::size_t i) const override { return lines_[i]; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace patmap::extract
