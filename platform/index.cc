#include "platform/index.h"

#include <iterator>
#include <limits>

namespace patmap::platform {

void Index::insert(std::string key, std::uint32_t recno) { entries_.insert(IndexEntry{std::move(key), recno}); }

void Index::erase(const std::string& key, std::uint32_t recno) {
  auto it = entries_.find(IndexEntry{key, recno});
  if (it != entries_.end()) entries_.erase(it);
}

Index::It Index::find(const std::string& key, std::uint32_t recno) const { return entries_.find(IndexEntry{key, recno}); }

Index::It Index::first_of_key(It it) const {
  if (!unique || it == entries_.end()) return it;
  return entries_.lower_bound(IndexEntry{it->key, 0});
}

Index::It Index::first() const { return entries_.begin(); }

Index::It Index::last() const {
  if (entries_.empty()) return entries_.end();
  return first_of_key(std::prev(entries_.end()));
}

Index::It Index::next(It it) const {
  if (it == entries_.end()) return it;
  if (!unique) return std::next(it);
  return entries_.upper_bound(IndexEntry{it->key, std::numeric_limits<std::uint32_t>::max()});
}

Index::It Index::prev(It it) const {
  if (it == entries_.end()) return last();
  It head = first_of_key(it);
  if (head != it) return head;  // a record that is not its key's first: the first comes before it
  if (it == entries_.begin()) return entries_.end();
  return first_of_key(std::prev(it));
}

Index::It Index::lower_bound(std::string_view prefix) const {
  return entries_.lower_bound(IndexEntry{std::string(prefix), 0});
}

std::vector<Index::It> Index::view() const {
  std::vector<It> out;
  out.reserve(entries_.size());
  for (It it = first(); it != entries_.end(); it = next(it)) out.push_back(it);
  return out;
}

}  // namespace patmap::platform
