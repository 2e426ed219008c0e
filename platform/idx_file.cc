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

struct Routed {
  std::string_view key;  // highest key under the node
  std::uint32_t offset;
};

}  // namespace

std::string build_idx_file(const std::vector<IdxEntryRef>& entries, int key_length, bool unique,
                           std::string_view expression) {
  const std::size_t k = static_cast<std::size_t>(key_length);
  const std::size_t entry = static_cast<std::size_t>(idx::entry_size(key_length));
  const std::size_t cap = static_cast<std::size_t>(idx::node_capacity(key_length));
  std::string file(idx::kNodeSize, '\0');  // the header, filled in last

  // Writes one level of nodes from `items` (key and number per entry) and
  // returns what the level above routes to.
  auto write_level = [&](const std::vector<IdxEntryRef>& items, bool leaf) {
    std::vector<Routed> up;
    std::size_t nodes = items.empty() ? 1 : (items.size() + cap - 1) / cap;
    std::uint32_t first = static_cast<std::uint32_t>(file.size());
    file.resize(file.size() + nodes * idx::kNodeSize, '\0');
    for (std::size_t n = 0; n < nodes; ++n) {
      std::uint32_t offset = first + static_cast<std::uint32_t>(n * idx::kNodeSize);
      char* node = file.data() + offset;
      std::size_t begin = n * cap, end = std::min(items.size(), begin + cap);
      put_le16(node + idx::kAttributesAt, leaf ? idx::kLeaf : 0);
      put_le16(node + idx::kCountAt, static_cast<unsigned>(end - begin));
      put_le32(node + idx::kLeftAt, n == 0 ? idx::kNone : offset - idx::kNodeSize);
      put_le32(node + idx::kRightAt, n + 1 == nodes ? idx::kNone : offset + idx::kNodeSize);
      char* p = node + idx::kEntriesAt;
      for (std::size_t i = begin; i < end; ++i) {
        std::memcpy(p, items[i].key.data(), std::min(k, items[i].key.size()));
        if (items[i].key.size() < k) std::memset(p + items[i].key.size(), ' ', k - items[i].key.size());
        put_be32(p + k, items[i].recno);
        p += entry;
      }
      if (end > begin) up.push_back({items[end - 1].key, offset});
      else up.push_back({std::string_view(), offset});
    }
    return up;
  };

  std::vector<Routed> level = write_level(entries, true);
  while (level.size() > 1) {
    std::vector<IdxEntryRef> routes;
    routes.reserve(level.size());
    for (const Routed& r : level) routes.push_back({r.key, r.offset});
    level = write_level(routes, false);
  }
  std::uint32_t root = level.front().offset;
  char* root_node = file.data() + root;
  put_le16(root_node + idx::kAttributesAt, get_le16(root_node + idx::kAttributesAt) | idx::kRoot);

  char* h = file.data();
  put_le32(h + idx::kRootAt, root);
  put_le32(h + idx::kFreeListAt, idx::kNone);
  put_le32(h + idx::kFileSizeAt, static_cast<std::uint32_t>(file.size()));
  put_le16(h + idx::kKeyLengthAt, static_cast<unsigned>(key_length));
  h[idx::kOptionsAt] = unique ? idx::kUnique : 0;
  h[idx::kSignatureAt] = 0;
  // at least one NUL stays after the expression
  std::memcpy(h + idx::kExpressionAt, expression.data(),
              std::min<std::size_t>(expression.size(), idx::kExpressionRoom - 1));
  return file;
}

std::string parse_idx_file(File& file, IdxContents& out) {
  out = IdxContents{};
  std::int64_t size = 0;
  if (Status s = file.size(&size); !s.ok()) return "the index file cannot be read" + s.in_parentheses();
  char h[idx::kNodeSize];
  std::size_t got = 0;
  if (Status s = file.read_at(0, h, idx::kNodeSize, &got); !s.ok())
    return "the index file cannot be read" + s.in_parentheses();
  if (size < 2 * idx::kNodeSize || got != idx::kNodeSize) return "the index file is truncated";
  std::uint32_t root = get_le32(h + idx::kRootAt);
  out.key_length = static_cast<int>(get_le16(h + idx::kKeyLengthAt));
  unsigned options = static_cast<unsigned char>(h[idx::kOptionsAt]);
  if (options & idx::kCompact) return "compact index files are not supported";
  if (options & idx::kForCondition) return "indexes with a FOR condition are not supported";
  out.unique = (options & idx::kUnique) != 0;
  std::size_t expr_len = 0;
  while (expr_len < idx::kExpressionRoom && h[idx::kExpressionAt + expr_len] != '\0') ++expr_len;
  out.expression.assign(h + idx::kExpressionAt, expr_len);
  if (out.key_length < 1 || out.key_length > idx::kMaxKey)
    return "invalid key length " + std::to_string(out.key_length);
  const std::size_t k = static_cast<std::size_t>(out.key_length);
  const std::size_t entry = static_cast<std::size_t>(idx::entry_size(out.key_length));
  const unsigned cap = static_cast<unsigned>(idx::node_capacity(out.key_length));

  auto valid_node = [&](std::uint32_t offset) {
    return offset != idx::kNone && offset % idx::kNodeSize == 0 && offset >= idx::kNodeSize &&
           static_cast<std::int64_t>(offset) + idx::kNodeSize <= size;
  };
  if (!valid_node(root)) return "the root node lies outside the file";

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
        return "the index file cannot be read" + s.in_parentheses();
      unsigned attr = get_le16(node + idx::kAttributesAt);
      unsigned count = get_le16(node + idx::kCountAt);
      bool leaf = (attr & idx::kLeaf) != 0;
      if (i == 0) leaves = leaf;
      else if (leaf != leaves) return "the leaves of the tree are not all at one depth";
      if (count > cap) return "a node holds more entries than fit in it";
      if (!leaf && count == 0) return "an interior node has no entries";
      const char* p = node + idx::kEntriesAt;
      for (unsigned e = 0; e < count; ++e, p += entry) {
        std::uint32_t number = get_be32(p + k);
        if (leaf) {
          out.entries.emplace_back(std::string(p, k), number);
        } else {
          if (!valid_node(number)) return "a node points outside the file";
          if (!seen.insert(number).second) return "the tree has a loop";
          below.push_back(number);
        }
      }
    }
    if (leaves) break;
    level = std::move(below);
  }
  return "";
}

}  // namespace patmap::platform
