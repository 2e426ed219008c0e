// The index file (.idx): a B+-tree of fixed-size nodes (idx_format.h) with
// fixed-length character keys, in the layout that users' other tools read.
// Internal to the table engine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/idx_format.h"

namespace patmap::platform {

inline constexpr int kIdxMaxKey = idx::kMaxKey;

struct IdxEntryRef {
  std::string_view key;
  std::uint32_t recno;
};

// The whole file, built from scratch over `entries` (already in key order,
// already reduced to one per key for a unique index).
std::string build_idx_file(const std::vector<IdxEntryRef>& entries, int key_length, bool unique,
                           std::string_view expression);

struct IdxContents {
  int key_length = 0;
  bool unique = false;
  std::string expression;
  std::vector<std::pair<std::string, std::uint32_t>> entries;  // the leaf level, left to right
};

// Reads and checks an index file; returns "" or what is wrong with it.
std::string parse_idx_file(File& file, IdxContents& out);

}  // namespace patmap::platform
