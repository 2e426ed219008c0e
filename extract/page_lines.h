// The lines of the current page held in memory: its text copy read by the
// line table's import rule, each line a stretch of the copy's bytes. The page
// loop reads pages so, and keeps the line table itself for a page too large to
// hold, and for a run that stops half way through a page.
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
    return std::string_view(bytes_).substr(begins_[i], ends_[i] - begins_[i]);
  }
  std::size_t find(std::string_view marker, std::size_t from) const override;

  // Every line, for the line table.
  std::vector<std::string_view> all() const;

 private:
  std::string bytes_;  // the text copy as read (its buffer kept from page to page)
  // Line i is bytes_[begins_[i], ends_[i]): its text as the line table keeps
  // it, without the line end, what a NUL cuts off, and trailing blanks.
  std::vector<std::size_t> begins_;
  std::vector<std::size_t> ends_;
};

}  // namespace patmap::extract
