// The memo file (.dbt) beside a table with memo fields: 512-byte blocks, a
// 4-byte header naming the next free block, each text stored from the start of
// a block and ended by one 0x1A. Internal to the table engine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/random_file.h"

namespace patmap::platform {

class MemoFile {
 public:
  static constexpr std::int64_t kBlock = 512;

  // Writes a new memo file holding only its header (next free block 1).
  static bool create(const std::string& path);

  bool open(const std::string& path);  // read-only until the first write
  bool is_open() const { return file_.ok(); }
  void close();

  enum class ReadResult { kOk, kPastEnd, kReadError };
  // The text stored from `block` up to the first 0x1A, or to the file's end.
  ReadResult read(std::int64_t block, std::string& text) const;

  // Stores `text` from the next free block and returns that block's number;
  // 0 when the file cannot be written. The header is written on flush.
  std::int64_t append(std::string_view text);
  bool flush();

 private:
  bool load_next_free();

  std::string path_;
  RandomFile file_;
  std::int64_t next_free_ = 1;
  bool loaded_ = false;
  bool header_dirty_ = false;
};

}  // namespace patmap::platform
