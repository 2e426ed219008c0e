// An open index in memory: every record's key with its record number, in
// order (keys as unsigned bytes, equal keys by record number). The entries
// are fixed-width (the key's bytes, then the record number) and stand in
// blocks of a bounded size, so an entry takes its bytes alone and an insert
// moves at most one block. A unique index is a view of the same entries that
// shows only the first record of each key. Internal to the table engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace patmap::platform {

class Index {
 public:
  // Where an entry stands; end() past the last.
  struct Pos {
    std::size_t block = 0;
    std::size_t slot = 0;
    bool operator==(const Pos&) const = default;
  };
  // One entry as it is added.
  struct Entry {
    std::string_view key;
    std::uint32_t recno = 0;
  };

  std::string path;         // the index file
  std::string expression;   // field names joined by "+", upper case
  std::vector<int> fields;  // the key's fields, by index
  int key_length = 0;
  bool unique = false;
  bool dirty = false;  // the file is to be written when the index closes

  // Empties the index and makes it hold `entries` (keys of key_length bytes),
  // which may come in any order.
  void build(const std::vector<Entry>& entries);
  // A key shorter than key_length is filled with blanks.
  void insert(std::string_view key, std::uint32_t recno);
  void erase(std::string_view key, std::uint32_t recno);
  void clear();
  std::size_t size() const { return size_; }
  // Changes with every change, to a number no other index state has had, so
  // that a position kept by a reader can be told stale.
  std::uint64_t version() const { return version_; }

  std::string_view key(Pos p) const { return {at(p), static_cast<std::size_t>(key_length)}; }
  std::uint32_t recno(Pos p) const;

  Pos end() const { return {blocks_.size(), 0}; }
  // The entry of `recno` under `key`; end() when there is none.
  Pos find(std::string_view key, std::uint32_t recno) const;
  // The view: every entry, or the first of each key for a unique index.
  Pos first() const;
  Pos last() const;
  Pos next(Pos p) const;
  Pos prev(Pos p) const;  // end() before the first
  // The first entry of the view whose key is not below `prefix` (a key that
  // begins with `prefix` is not below it).
  Pos lower_bound(std::string_view prefix) const;

 private:
  std::size_t entry_size() const { return static_cast<std::size_t>(key_length) + 4; }
  std::size_t count(std::size_t block) const { return blocks_[block].size() / entry_size(); }
  const char* at(Pos p) const { return blocks_[p.block].data() + p.slot * entry_size(); }
  // The first entry that is not below (key, recno); end() when all are.
  Pos not_below(std::string_view key, std::uint32_t recno) const;
  Pos step_back(Pos p) const;  // end() before the first entry
  Pos first_of_key(Pos p) const;

  std::vector<std::vector<char>> blocks_;  // each in order, all together in order; none empty
  std::size_t size_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace patmap::platform
