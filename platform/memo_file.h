// The memo file (.dbt) beside a table with memo fields: 512-byte blocks, a
// 4-byte header naming the next free block, each text stored from the start of
// a block and ended by one 0x1A. Internal to the table engine.
//
// The header names a free block at every moment: it moves past a new text
// before the text is written, so a stop in between leaves a header that
// points past the end of the file, never into a stored text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace patmap::platform {

class MemoFile {
 public:
  static constexpr std::int64_t kBlock = 512;

  // The bytes of a new memo file: its header alone, next free block 1.
  static std::string empty_file();

  // Opens an existing memo file, read-only until the first write.
  Status open(FileSystem& fs, const std::string& path);
  bool is_open() const { return file_ != nullptr; }
  void close();

  enum class ReadResult { kOk, kPastEnd, kReadError };
  // The text stored from `block` up to the first 0x1A, or to the file's end.
  ReadResult read(std::int64_t block, std::string& text) const;

  // Stores `text` from the next free block and returns that block's number;
  // 0 when the file cannot be written (`*failure` says why).
  std::int64_t append(std::string_view text, Status* failure);
  // Makes the texts stored so far durable; nothing when none was stored since
  // the last sync. A table syncs its memo file before its records, which name
  // the texts' blocks.
  Status sync();

 private:
  Status load_next_free();

  FileSystem* fs_ = nullptr;
  std::string path_;
  std::unique_ptr<File> file_;
  std::int64_t next_free_ = 1;
  bool loaded_ = false;
  bool unsynced_ = false;  // written to since the last sync
};

}  // namespace patmap::platform
