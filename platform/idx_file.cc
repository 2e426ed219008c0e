/*
 * Builds and reads .idx files. IdxWriter takes entries in key order through add and packs them
 * into one leaf buffer. Each full leaf goes to a BufferedWriter that writes from the second node
 * on, and the writer keeps one route (last key, offset) per leaf. finish closes the last leaf,
 * builds each upper level from the routes of the level below until a single node remains, and then
 * writes the header at offset 0. parse_idx_file checks the header, walks the tree breadth first
 * checking depth, counts, offsets and revisits, and collects the leaf entries in order.
 */
#include "platform/idx_file.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/bytes.h"

namespace patmap::platform {

namespace {

using bytes::get_be32;
using bytes::get_le16;
using bytes::get_le32;
using bytes::put_be32;
using bytes::put_le16;
using bytes::put_le32;

}  // namespace

// Offset 0 is kept for the header, which finish writes last, so the first leaf and the node stream
// both start at kNodeSize. capacity_ example: a key length of 10 gives 14-byte entries and (512 -
// 12) / 14 = 35 entries per node.
IdxWriter::IdxWriter(File& file, int key_length, bool unique, std::string_view expression)
    : file_(file),
      key_length_(key_length),
      unique_(unique),
      expression_(expression),
      capacity_(static_cast<std::size_t>(idx::node_capacity(key_length))),
      leaf_(idx::kNodeSize, '\0'),
      leaf_at_(idx::kNodeSize),
      nodes_(file, idx::kNodeSize) {}

// A key longer than K is cut to K bytes, and a shorter one is padded with blanks; the number
// follows big-endian. For example, with K = 4 the key "ab" becomes "ab  " and then 4 number bytes.
void IdxWriter::put_entry(char* at, std::string_view key, std::uint32_t number) const {
  const std::size_t k = static_cast<std::size_t>(key_length_);
  if (!key.empty()) std::memcpy(at, key.data(), std::min(k, key.size()));
  if (key.size() < k) std::memset(at + key.size(), ' ', k - key.size());
  put_be32(at + k, number);
}

// The leaf being filled is complete: its neighbours are known now (the next
// leaf follows it directly), it goes out, and the level above learns of it. A
// leaf that is the first and the last is the whole tree: the root as well.
void IdxWriter::leaf_done(bool last) {
  // Only a leaf that is both the first and the last carries kRoot as well as kLeaf.
  put_le16(leaf_.data() + idx::kAttributesAt, leaves_ == 0 && last ? idx::kLeaf | idx::kRoot : idx::kLeaf);
  put_le16(leaf_.data() + idx::kCountAt, static_cast<std::uint32_t>(in_leaf_));
  // Leaves lie back to back from 512, so the third leaf, at 1536, has its left sibling at 1024 and
  // its right one at 2048 unless it is the last.
  put_le32(leaf_.data() + idx::kLeftAt, leaves_ == 0 ? idx::kNone : leaf_at_ - idx::kNodeSize);
  put_le32(leaf_.data() + idx::kRightAt, last ? idx::kNone : leaf_at_ + idx::kNodeSize);
  const std::size_t k = static_cast<std::size_t>(key_length_);
  const std::size_t entry = static_cast<std::size_t>(idx::entry_size(key_length_));
  // The highest key under the leaf routes to it (an empty leaf routes with blanks).
  const char* last_key = in_leaf_ > 0 ? leaf_.data() + idx::kEntriesAt + (in_leaf_ - 1) * entry : nullptr;
  const std::size_t r = routes_.size();
  routes_.resize(r + entry);
  // The route stores this leaf's offset. An empty leaf, which only finish can close, puts an
  // all-blank key.
  put_entry(routes_.data() + r, last_key ? std::string_view(last_key, k) : std::string_view(), leaf_at_);
  nodes_.append(leaf_);
  ++leaves_;
  leaf_at_ += idx::kNodeSize;
  leaf_.assign(idx::kNodeSize, '\0');
  in_leaf_ = 0;
}

void IdxWriter::add(std::string_view key, std::uint32_t recno) {
  // A full leaf is closed only when another entry arrives. A leaf that fills on the last add is
  // closed by finish as the last leaf, and no empty leaf follows it.
  if (in_leaf_ == capacity_) leaf_done(false);
  put_entry(leaf_.data() + idx::kEntriesAt + in_leaf_ * static_cast<std::size_t>(idx::entry_size(key_length_)), key,
            recno);
  ++in_leaf_;
}

Status IdxWriter::finish() {
  leaf_done(true);
  const std::size_t k = static_cast<std::size_t>(key_length_);
  const std::size_t entry = static_cast<std::size_t>(idx::entry_size(key_length_));
  // The levels above, each from the routes of the one below, until one node
  // is left: the root.
  std::string level = std::move(routes_);
  // The loop starts from the leaves: root defaults to the single leaf, and next_at is the first
  // offset after the leaves.
  std::size_t nodes_below = leaves_;
  std::uint32_t next_at = leaf_at_;
  std::uint32_t root = leaf_at_ - idx::kNodeSize;
  // Example: 80 leaves end at 41472. With capacity 35 they give 3 interior nodes at 41472, 41984
  // and 42496, and one root at 43008; next_at becomes 43520.
  while (nodes_below > 1) {
    // Ceiling division: 80 routes at 35 per node give 3 nodes holding 35, 35 and 10.
    const std::size_t nodes = (nodes_below + capacity_ - 1) / capacity_;
    std::string up;
    for (std::size_t n = 0; n < nodes; ++n) {
      std::string node(idx::kNodeSize, '\0');
      const std::uint32_t at = next_at + static_cast<std::uint32_t>(n * idx::kNodeSize);
      const std::size_t begin = n * capacity_, end = std::min(nodes_below, begin + capacity_);
      // Only a level of one node is marked root; other interior nodes carry no attribute bits.
      put_le16(node.data() + idx::kAttributesAt, nodes == 1 ? idx::kRoot : 0);
      put_le16(node.data() + idx::kCountAt, static_cast<std::uint32_t>(end - begin));
      put_le32(node.data() + idx::kLeftAt, n == 0 ? idx::kNone : at - idx::kNodeSize);
      put_le32(node.data() + idx::kRightAt, n + 1 == nodes ? idx::kNone : at + idx::kNodeSize);
      std::memcpy(node.data() + idx::kEntriesAt, level.data() + begin * entry, (end - begin) * entry);
      const std::size_t r = up.size();
      up.resize(r + entry);
      // A node's route upward is the key of its last child entry, the highest key beneath it.
      put_entry(up.data() + r, std::string_view(level.data() + (end - 1) * entry, k), at);
      nodes_.append(node);
      root = at;
    }
    // Each level is appended right after the one below, so node offsets follow the order of nodes_
    // appends.
    next_at += static_cast<std::uint32_t>(nodes * idx::kNodeSize);
    level = std::move(up);
    nodes_below = nodes;
  }
  // The header is written only when every node went out, and its file-size field is next_at, the
  // end of the last node.
  status_ = nodes_.finish();

  std::string h(idx::kNodeSize, '\0');
  put_le32(h.data() + idx::kRootAt, root);
  put_le32(h.data() + idx::kFreeListAt, idx::kNone);
  put_le32(h.data() + idx::kFileSizeAt, next_at);
  put_le16(h.data() + idx::kKeyLengthAt, static_cast<std::uint32_t>(key_length_));
  h[idx::kOptionsAt] = unique_ ? idx::kUnique : 0;
  h[idx::kSignatureAt] = 0;
  // at least one NUL stays after the expression
  std::memcpy(h.data() + idx::kExpressionAt, expression_.data(),
              std::min<std::size_t>(expression_.size(), idx::kExpressionRoom - 1));
  if (status_.ok()) status_ = file_.write_at(0, h);
  return status_;
}

// out is reset first, so entries from an earlier call never mix with this file's.
Problem parse_idx_file(File& file, IdxContents& out) {
  out = IdxContents{};
  std::int64_t size = 0;
  if (Status s = file.size(&size); !s.ok()) return Problem("the index file cannot be read" + s.in_parentheses());
  char h[idx::kNodeSize];
  std::size_t got = 0;
  if (Status s = file.read_at(0, h, idx::kNodeSize, &got); !s.ok())
    return Problem("the index file cannot be read" + s.in_parentheses());
  // A file needs at least a header and one node: 1024 bytes.
  if (size < 2 * idx::kNodeSize || got != idx::kNodeSize) return Problem("the index file is truncated");
  std::uint32_t root = get_le32(h + idx::kRootAt);
  out.key_length = static_cast<int>(get_le16(h + idx::kKeyLengthAt));
  unsigned options = static_cast<unsigned char>(h[idx::kOptionsAt]);
  // The compact and FOR-condition option bits are refused before the tree is looked at.
  if (options & idx::kCompact) return Problem("compact index files are not supported");
  if (options & idx::kForCondition) return Problem("indexes with a FOR condition are not supported");
  out.unique = (options & idx::kUnique) != 0;
  std::size_t expr_len = 0;
  while (expr_len < idx::kExpressionRoom && h[idx::kExpressionAt + expr_len] != '\0') ++expr_len;
  out.expression.assign(h + idx::kExpressionAt, expr_len);
  // kMaxKey works out to (512 - 12) / 2 - 4 = 246, so any accepted key length lets every node hold
  // at least two entries.
  if (out.key_length < 1 || out.key_length > idx::kMaxKey)
    return Problem("invalid key length " + std::to_string(out.key_length));
  const std::size_t k = static_cast<std::size_t>(out.key_length);
  const std::size_t entry = static_cast<std::size_t>(idx::entry_size(out.key_length));
  const unsigned cap = static_cast<unsigned>(idx::node_capacity(out.key_length));

  // A node offset must be a multiple of 512, lie past the header and end within the file; kNone
  // and 0 both fail.
  auto valid_node = [&](std::uint32_t offset) {
    return offset != idx::kNone && offset % idx::kNodeSize == 0 && offset >= idx::kNodeSize &&
           static_cast<std::int64_t>(offset) + idx::kNodeSize <= size;
  };
  if (!valid_node(root)) return Problem("the root node lies outside the file");

  // Level by level from the root, left to right; every node may be met once.
  std::unordered_set<std::uint32_t> seen;
  std::vector<std::uint32_t> level{root};
  char node[idx::kNodeSize];
  seen.insert(root);
  while (true) {
    std::vector<std::uint32_t> below;
    bool leaves = false;
    for (std::size_t i = 0; i < level.size(); ++i) {
      if (Status s = file.read_at(level[i], node, idx::kNodeSize, &got); !s.ok() || got != idx::kNodeSize)
        return Problem("the index file cannot be read" + s.in_parentheses());
      unsigned attr = get_le16(node + idx::kAttributesAt);
      unsigned count = get_le16(node + idx::kCountAt);
      bool leaf = (attr & idx::kLeaf) != 0;
      // The first node of a level decides whether the level is leaves, and every other node must
      // agree, which keeps all leaves at one depth.
      if (i == 0)
        leaves = leaf;
      else if (leaf != leaves)
        return Problem("the leaves of the tree are not all at one depth");
      if (count > cap) return Problem("a node holds more entries than fit in it");
      // An empty leaf is allowed: the writer's tree for no entries is one empty root leaf.
      if (!leaf && count == 0) return Problem("an interior node has no entries");
      const char* p = node + idx::kEntriesAt;
      for (unsigned e = 0; e < count; ++e, p += entry) {
        // The big-endian number is a record number in a leaf and a child node's offset in an
        // interior node.
        std::uint32_t number = get_be32(p + k);
        if (leaf) {
          out.entries.emplace_back(std::string(p, k), number);
        } else {
          if (!valid_node(number)) return Problem("a node points outside the file");
          // seen refuses any offset reached twice, a cycle or a child shared by two parents. This
          // bounds the walk by the node count.
          if (!seen.insert(number).second) return Problem("the tree has a loop");
          below.push_back(number);
        }
      }
    }
    // Each pass reads one level; the walk stops after the leaf level has been read.
    if (leaves) break;
    level = std::move(below);
  }
  // A default Problem: nothing was found wrong.
  return {};
}

}  // namespace patmap::platform
