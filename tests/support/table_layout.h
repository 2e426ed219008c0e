// Checks of a table file's header and field descriptors, byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace patmap::testing {

struct Descriptor {
  std::string name;
  char type;
  int width_byte;
  int decimals_byte;
};

// Checks the header and the descriptors of `file` byte for byte, but for the
// date of the last update.
inline void expect_layout(const std::string& bytes, bool memo, const std::vector<Descriptor>& fields, int record_length,
                          int records = 0) {
  ASSERT_GE(bytes.size(), 32u * (fields.size() + 1) + 1);
  auto u8 = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  EXPECT_EQ(u8(0), memo ? 0x83 : 0x03);
  EXPECT_EQ(u8(4) | u8(5) << 8 | u8(6) << 16 | u8(7) << 24, records);
  EXPECT_EQ(static_cast<std::size_t>(u8(8) | u8(9) << 8), 32 * (fields.size() + 1) + 1);
  EXPECT_EQ(u8(10) | u8(11) << 8, record_length);
  for (std::size_t i = 12; i < 32; ++i) EXPECT_EQ(u8(i), 0) << "header byte " << i;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    std::string d = bytes.substr(32 * (f + 1), 32);
    std::string name = fields[f].name;
    name.resize(11, '\0');
    EXPECT_EQ(d.substr(0, 11), name);
    EXPECT_EQ(d[11], fields[f].type);
    EXPECT_EQ(static_cast<unsigned char>(d[16]), fields[f].width_byte) << fields[f].name;
    EXPECT_EQ(static_cast<unsigned char>(d[17]), fields[f].decimals_byte) << fields[f].name;
    for (std::size_t i : {12, 13, 14, 15}) EXPECT_EQ(d[i], '\0');
    for (std::size_t i = 18; i < 32; ++i) EXPECT_EQ(d[i], '\0') << fields[f].name << " byte " << i;
  }
  EXPECT_EQ(u8(32 * (fields.size() + 1)), 0x0D);
}

}  // namespace patmap::testing
