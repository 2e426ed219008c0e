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
#include "platform/files.h"
#include "platform/idx_format.h"
#include "platform/problem.h"

namespace patmap::platform {

inline constexpr int kIdxMaxKey = idx::kMaxKey;

// Writes an index file from scratch by the bulk-build rules, as a stream:
// the entries come in key order (one per key for a unique index), the leaves
// go to the file as they fill, and the levels above them, one entry per node
// below, are made when the entries end. Only those levels are held whole.
class IdxWriter {
 public:
  IdxWriter(File& file, int key_length, bool unique, std::string_view expression);
  IdxWriter(const IdxWriter&) = delete;
  IdxWriter& operator=(const IdxWriter&) = delete;

  void add(std::string_view key, std::uint32_t recno);
  // Writes the last leaf, the levels above and the header; the first failure.
  Status finish();

 private:
  void put_entry(char* at, std::string_view key, std::uint32_t number) const;
  void leaf_done(bool last);

  File& file_;
  int key_length_;
  bool unique_;
  std::string expression_;
  std::size_t capacity_;
  std::string leaf_;  // the leaf being filled
  std::size_t in_leaf_ = 0;
  std::uint32_t leaf_at_;  // its offset
  std::string routes_;     // per leaf written: its last key and its offset
  std::size_t leaves_ = 0;
  BufferedWriter nodes_;  // the nodes, one after the other from the first
  Status status_;
};

struct IdxContents {
  int key_length = 0;
  bool unique = false;
  std::string expression;
  std::vector<std::pair<std::string, std::uint32_t>> entries;  // the leaf level, left to right
};

// Reads and checks an index file: what is wrong with it, if anything.
Problem parse_idx_file(File& file, IdxContents& out);

}  // namespace patmap::platform
