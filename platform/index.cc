/*
 * Holds an index's entries in memory as a list of sorted byte blocks. Each entry is key_length key
 * bytes followed by the record number in host byte order. build sorts the entries and packs them
 * into blocks of 256. insert and erase find their place through not_below, which searches for the
 * block by its last entry and then the slot, and insert splits a block that grows past 512
 * entries. Every change takes a fresh number from a counter shared by all indexes. next, prev,
 * last and first_of_key give the unique view by jumping to each key's first entry.
 */
#include "platform/index.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

namespace patmap::platform {

namespace {

// Entries per block: an insert moves at most this many, and a block split in
// two keeps half.
constexpr std::size_t kBlockEntries = 256;

// One count for all indexes, so that no two states of any index share a version.
std::uint64_t g_versions = 0;

// Compares as unsigned bytes through memcmp. When one key is a prefix of the other, the shorter
// sorts first, so "AB" comes before "ABC"; lower_bound relies on this.
int compare_key(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

// The record number is copied out with memcpy because a slot need not be 4-byte aligned.
std::uint32_t Index::recno(Pos p) const {
  std::uint32_t r;
  std::memcpy(&r, at(p) + key_length, 4);
  return r;
}

void Index::clear() {
  blocks_.clear();
  size_ = 0;
  // Clearing also takes a new version, so positions kept from before are stale.
  version_ = ++g_versions;
}

void Index::build(const std::vector<Entry>& entries) {
  clear();
  const std::size_t k = static_cast<std::size_t>(key_length);
  std::vector<std::uint32_t> order(entries.size());
  std::iota(order.begin(), order.end(), 0u);
  auto below = [&entries, k](std::uint32_t a, std::uint32_t b) {
    // Keys are compared over exactly key_length bytes, with no padding here, and equal keys by
    // record number.
    int c = std::memcmp(entries[a].key.data(), entries[b].key.data(), k);
    return c < 0 || (c == 0 && entries[a].recno < entries[b].recno);
  };
  // Entries taken from an index file come in order already.
  if (!std::is_sorted(order.begin(), order.end(), below)) std::sort(order.begin(), order.end(), below);
  // Blocks are full except the last: 600 entries give 256, 256 and 88.
  for (std::size_t i = 0; i < order.size(); i += kBlockEntries) {
    std::vector<char>& block = blocks_.emplace_back();
    const std::size_t n = std::min(kBlockEntries, order.size() - i);
    block.resize(n * entry_size());
    for (std::size_t j = 0; j < n; ++j) {
      const Entry& e = entries[order[i + j]];
      std::memcpy(block.data() + j * entry_size(), e.key.data(), k);
      std::memcpy(block.data() + j * entry_size() + k, &e.recno, 4);
    }
  }
  size_ = entries.size();
}

Index::Pos Index::not_below(std::string_view key, std::uint32_t recno) const {
  auto below = [this, key, recno](Pos p) {
    int c = compare_key(this->key(p), key);
    return c < 0 || (c == 0 && this->recno(p) < recno);
  };
  // The first block whose last entry is not below; then within it.
  std::size_t lo = 0, hi = blocks_.size();
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    // count(mid) - 1 is valid because no block is ever empty.
    if (below({mid, count(mid) - 1}))
      lo = mid + 1;
    else
      hi = mid;
  }
  // Every entry is below the sought one.
  if (lo == blocks_.size()) return end();
  std::size_t a = 0, b = count(lo);
  while (a < b) {
    std::size_t mid = (a + b) / 2;
    if (below({lo, mid}))
      a = mid + 1;
    else
      b = mid;
  }
  return {lo, a};
}

void Index::insert(std::string_view key, std::uint32_t recno) {
  const std::size_t k = static_cast<std::size_t>(key_length);
  char entry[512];
  std::memset(entry, ' ', k);
  if (!key.empty()) std::memcpy(entry, key.data(), std::min(k, key.size()));
  std::memcpy(entry + k, &recno, 4);
  // A new version is taken before the entry goes in.
  version_ = ++g_versions;
  ++size_;
  if (blocks_.empty()) {
    blocks_.emplace_back(entry, entry + entry_size());
    return;
  }
  Pos p = not_below(std::string_view(entry, k), recno);
  // An entry above all others goes at the end of the last block.
  if (p == end()) p = {blocks_.size() - 1, count(blocks_.size() - 1)};
  std::vector<char>& block = blocks_[p.block];
  block.insert(block.begin() + static_cast<std::ptrdiff_t>(p.slot * entry_size()), entry, entry + entry_size());
  // A block that reaches 513 entries keeps 256 and passes 257 to a new block right after it, so
  // blocks stay in order.
  if (count(p.block) > 2 * kBlockEntries) {
    const std::size_t half = count(p.block) / 2 * entry_size();
    std::vector<char> upper(block.begin() + static_cast<std::ptrdiff_t>(half), block.end());
    block.resize(half);
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(p.block) + 1, std::move(upper));
  }
}

void Index::erase(std::string_view key, std::uint32_t recno) {
  Pos p = find(key, recno);
  if (p == end()) return;
  std::vector<char>& block = blocks_[p.block];
  const auto from = block.begin() + static_cast<std::ptrdiff_t>(p.slot * entry_size());
  block.erase(from, from + static_cast<std::ptrdiff_t>(entry_size()));
  // An emptied block is removed, keeping the no-empty-block rule that not_below depends on.
  if (block.empty()) blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(p.block));
  --size_;
  version_ = ++g_versions;
}

Index::Pos Index::find(std::string_view key, std::uint32_t recno) const {
  Pos p = not_below(key, recno);
  // A match needs the same record number and a key of full key_length bytes. compare_key counts
  // length, so a shorter key never matches.
  if (p == end() || this->recno(p) != recno || compare_key(this->key(p), key) != 0) return end();
  return p;
}

Index::Pos Index::step_back(Pos p) const {
  if (p.slot > 0) return {p.block, p.slot - 1};
  if (p.block == 0) return end();
  // From a block's first slot, the previous entry is the last one of the block before.
  return {p.block - 1, count(p.block - 1) - 1};
}

Index::Pos Index::first_of_key(Pos p) const {
  // Outside the unique view, every entry is its own key's first.
  if (!unique || p == end()) return p;
  // Record number 0 lands on the key's entry with the smallest record number.
  return not_below(key(p), 0);
}

Index::Pos Index::first() const { return blocks_.empty() ? end() : Pos{0, 0}; }

Index::Pos Index::last() const {
  if (blocks_.empty()) return end();
  return first_of_key({blocks_.size() - 1, count(blocks_.size() - 1) - 1});
}

Index::Pos Index::next(Pos p) const {
  if (p == end()) return p;
  // In a unique index the next key's first entry (no record number reaches
  // the largest one).
  if (unique) return not_below(key(p), std::numeric_limits<std::uint32_t>::max());
  if (p.slot + 1 < count(p.block)) return {p.block, p.slot + 1};
  // At the end of the last block this gives {size, 0}, which equals end().
  return {p.block + 1, 0};
}

Index::Pos Index::prev(Pos p) const {
  // Stepping back from end() gives the last entry of the view.
  if (p == end()) return last();
  Pos head = first_of_key(p);
  if (head != p) return head;  // a record that is not its key's first: the first comes before it
  Pos back = step_back(p);
  // Example: in a unique index holding A/3, A/7 and B/2, prev of B/2 steps back to A/7 and then
  // moves to A/3, A's first entry.
  return back == end() ? end() : first_of_key(back);
}

// Record number 0 puts the search before every entry whose key equals prefix. A full-length key
// that begins with a shorter prefix compares as longer and so is not below it.
Index::Pos Index::lower_bound(std::string_view prefix) const { return not_below(prefix, 0); }

}  // namespace patmap::platform
