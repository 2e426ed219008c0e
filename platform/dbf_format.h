// The layout of a table file (.dbf), named once for the writer and the reader:
// a header, one descriptor per field and an end mark, then the records one
// after the other, then an end-of-file byte. Numbers are little-endian.
// Internal to the table engine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace patmap::platform::dbf {

// The header.
inline constexpr int kVersionAt = 0;        // 1 byte: kPlain or kWithMemo
inline constexpr int kDateAt = 1;           // 3 bytes: the last update (years since 1900, month, day)
inline constexpr int kDateSize = 3;         // the count follows it: one write changes both
inline constexpr int kCountAt = 4;          // 4 bytes: the records in the file
inline constexpr int kHeaderLengthAt = 8;   // 2 bytes: where the first record starts
inline constexpr int kRecordLengthAt = 10;  // 2 bytes: the deletion flag and the fields
inline constexpr int kReservedAt = 12;      // kept as read, so that other tools' marks survive a rewrite
inline constexpr int kReservedSize = 20;
inline constexpr int kHeaderSize = 32;  // the descriptors start here

// Version bytes: whether a memo file (.dbt) belongs to the table.
inline constexpr std::uint8_t kPlain = 0x03;
inline constexpr std::uint8_t kWithMemo = 0x83;

// A field descriptor; they follow one another from kHeaderSize.
inline constexpr int kDescriptorSize = 32;
inline constexpr int kNameAt = 0;     // the name, NUL-padded
inline constexpr int kNameRoom = 11;  // a name of at most kMaxName bytes and at least one NUL
inline constexpr int kMaxName = kNameRoom - 1;
inline constexpr int kTypeAt = 11;      // 1 byte: the type letter
inline constexpr int kWidthAt = 16;     // 1 byte: the width
inline constexpr int kDecimalsAt = 17;  // 1 byte: the decimals; a character field's width high byte instead

// Ends the descriptors; the header length counts it.
inline constexpr char kDescriptorsEnd = '\x0D';
// Follows the last record; readers also accept a file that ends without it.
inline constexpr char kFileEnd = '\x1A';

// The first byte of every record.
inline constexpr char kLive = ' ';
inline constexpr char kDeleted = '*';

// Header and record lengths are 2-byte numbers.
inline constexpr int kMaxLength = 65535;
// A character field keeps its width in two bytes, any other field in one.
inline constexpr int kMaxCharacterWidth = 65535;
inline constexpr int kMaxWidth = 255;
inline constexpr int kMaxDecimals = 255;  // one byte
// A memo field holds the number of its text's first block in the memo file.
inline constexpr int kMemoWidth = 10;

// The header length of a table of `fields` fields: the header, the
// descriptors and the end mark.
inline constexpr std::int64_t header_length(std::size_t fields) {
  return kHeaderSize + kDescriptorSize * static_cast<std::int64_t>(fields) + 1;
}

}  // namespace patmap::platform::dbf
