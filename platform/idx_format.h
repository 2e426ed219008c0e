// The layout of an index file (.idx), named once for the writer and the reader:
// a header node, then the nodes of a B+-tree, every node kNodeSize bytes.
// Numbers are little-endian, but for the record or node number of an entry,
// which is big-endian. Internal to the table engine.
#pragma once

#include <cstdint>

namespace patmap::platform::idx {

inline constexpr int kNodeSize = 512;
// A node pointer that points nowhere (no free node, no sibling).
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The header node.
inline constexpr int kRootAt = 0;         // 4 bytes: offset of the root node
inline constexpr int kFreeListAt = 4;     // 4 bytes: first free node, kNone when none
inline constexpr int kFileSizeAt = 8;     // 4 bytes: the end of the file
inline constexpr int kKeyLengthAt = 12;   // 2 bytes: K, the key length
inline constexpr int kOptionsAt = 14;     // 1 byte: the option bits below
inline constexpr int kSignatureAt = 15;   // 1 byte
inline constexpr int kExpressionAt = 16;  // the key expression, NUL-terminated within its room
inline constexpr int kExpressionRoom = 220;

// Option bits.
inline constexpr unsigned kUnique = 1;
inline constexpr unsigned kForCondition = 8;
inline constexpr unsigned kCompact = 32;

// A tree node.
inline constexpr int kAttributesAt = 0;  // 2 bytes: the attribute bits below
inline constexpr int kCountAt = 2;       // 2 bytes: entries in the node
inline constexpr int kLeftAt = 4;        // 4 bytes: left sibling, kNone for the first of a level
inline constexpr int kRightAt = 8;       // 4 bytes: right sibling, kNone for the last of a level
inline constexpr int kEntriesAt = 12;    // the entries: each a key of K bytes, then a number

// Attribute bits (an interior node that is not the root has none).
inline constexpr unsigned kRoot = 1;
inline constexpr unsigned kLeaf = 2;

inline constexpr int kNumberSize = 4;  // the record number of a leaf entry, the node offset of an interior one
inline constexpr int entry_size(int key_length) { return key_length + kNumberSize; }
// Entries a node holds for keys of `key_length` bytes.
inline constexpr int node_capacity(int key_length) { return (kNodeSize - kEntriesAt) / entry_size(key_length); }
// The longest key: every node must hold at least two entries.
inline constexpr int kMaxKey = (kNodeSize - kEntriesAt) / 2 - kNumberSize;

}  // namespace patmap::platform::idx
