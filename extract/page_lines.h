// The lines of the current page held in memory: its text copy read by the
// line table's import rule into one buffer, with where each line ends. The
// page loop reads pages so, and keeps the line table itself for a page too
// large to hold, and for a run that stops half way through a page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "extract/lines.h"
#include "platform/file_system.h"

namespace patmap::extract {

class PageLines : public Lines {
 public:
  // The largest text copy held in memory; a larger one goes to the line table.
  static constexpr std::int64_t kLargestPage = std::int64_t{16} << 20;

  // Reads all `size` bytes of `file` in place of the lines held so far. On a
  // failed read the lines read so far stay.
  platform::Status load(platform::File& file, std::int64_t size);
  void clear();

  std::size_t size() const override { return ends_.size(); }
  std::string_view text(std::size_t i) const override {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }
  std::size_t find(std::string_view marker, std::size_t from) const override;

  // Every line, for the line table.
  std::vector<std::string_view> all() const;

 private:
  std::string bytes_;              // the text copy as read
  std::string text_;               // the lines one after the other, without their trailing blanks
  std::vector<std::size_t> ends_;  // where each line ends in text_
};

}  // namespace patmap::extract
