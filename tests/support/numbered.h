// Names with a number in them ("p12.htm", "n3"), made by appending to one
// string: GCC 12 warns falsely (-Wrestrict) on "p" + std::to_string(n).
#pragma once

#include <string>
#include <string_view>

namespace patmap::testing {

inline std::string numbered(std::string_view before, long long n, std::string_view after = "") {
  std::string name(before);
  name += std::to_string(n);
  name += after;
  return name;
}

}  // namespace patmap::testing
