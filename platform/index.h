// An open index in memory: every record's key with its record number, kept
// in order (keys as unsigned bytes, equal keys by record number). A unique
// index is a view of the same set that shows only the first record of each
// key. Internal to the table engine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace patmap::platform {

struct IndexEntry {
  std::string key;
  std::uint32_t recno = 0;
};

struct IndexEntryLess {
  static int compare(std::string_view a, std::string_view b) {
    int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0) return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
  }
  bool operator()(const IndexEntry& a, const IndexEntry& b) const {
    int c = compare(a.key, b.key);
    return c < 0 || (c == 0 && a.recno < b.recno);
  }
};

class Index {
 public:
  using Set = std::set<IndexEntry, IndexEntryLess>;
  using It = Set::const_iterator;

  std::string path;           // the index file
  std::string expression;     // field names joined by "+", upper case
  std::vector<int> fields;    // the key's fields, by index
  int key_length = 0;
  bool unique = false;
  bool dirty = false;         // the file is to be written when the index closes

  void insert(std::string key, std::uint32_t recno);
  void erase(const std::string& key, std::uint32_t recno);
  void clear() { entries_.clear(); }
  std::size_t size() const { return entries_.size(); }

  It end() const { return entries_.end(); }
  // The entry of `recno` under `key`; end() when there is none.
  It find(const std::string& key, std::uint32_t recno) const;
  // The view: every entry, or the first of each key for a unique index.
  It first() const;
  It last() const;
  It next(It it) const;
  It prev(It it) const;  // end() before the first
  // The first entry of the view whose key is not below `prefix` (a key that
  // begins with `prefix` is not below it).
  It lower_bound(std::string_view prefix) const;
  // The view in order, for writing the file.
  std::vector<It> view() const;

 private:
  It first_of_key(It it) const;
  Set entries_;
};

}  // namespace patmap::platform
