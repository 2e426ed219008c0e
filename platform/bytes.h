// Fixed-width integers in file layouts: little-endian as the table, memo and
// index headers keep them, big-endian as an index entry keeps its number.
#pragma once

#include <cstdint>

namespace patmap::platform::bytes {

inline std::uint32_t get_le16(const char* p) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8;
}

inline std::uint32_t get_le32(const char* p) { return get_le16(p) | get_le16(p + 2) << 16; }

inline std::uint32_t get_be32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return v;
}

inline void put_le16(char* p, std::uint32_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>((v >> 8) & 0xFF);
}

inline void put_le32(char* p, std::uint32_t v) {
  put_le16(p, v & 0xFFFF);
  put_le16(p + 2, v >> 16);
}

inline void put_be32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
}

}  // namespace patmap::platform::bytes
