// Reading numbers out of a file's bytes, for checks of the files the program
// writes. Out-of-range offsets throw (std::string::at).
#pragma once

#include <cstddef>
#include <string>

namespace patmap::testing {

inline unsigned byte_at(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s.at(i)); }
inline unsigned le16_at(const std::string& s, std::size_t i) { return byte_at(s, i) | byte_at(s, i + 1) << 8; }
inline unsigned long le32_at(const std::string& s, std::size_t i) {
  return le16_at(s, i) | static_cast<unsigned long>(le16_at(s, i + 2)) << 16;
}
inline unsigned long be32_at(const std::string& s, std::size_t i) {
  return static_cast<unsigned long>(byte_at(s, i)) << 24 | byte_at(s, i + 1) << 16 | byte_at(s, i + 2) << 8 |
         byte_at(s, i + 3);
}

// A table file's bytes with the three date bytes of its header (the day of
// the last update) set to 0.
inline std::string without_date(std::string dbf) {
  if (dbf.size() >= 4) dbf.replace(1, 3, 3, '\0');
  return dbf;
}

}  // namespace patmap::testing
