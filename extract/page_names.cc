#include "extract/page_names.h"

#include <charconv>
#include <string>

#include "platform/text.h"

namespace patmap::extract {

std::string page_name(long long n, std::string_view extension) {
  // Appended into one string: GCC 12 warns falsely (-Wrestrict) on a literal
  // plus a temporary string in a Release build.
  std::string name = "p";
  name += platform::trim(platform::str(n));
  name += extension;
  return name;
}

std::optional<long long> page_number(std::string_view name, std::string_view extension, Letters letters) {
  if (name.size() <= 1 + extension.size()) return std::nullopt;
  long long n = 0;
  const char* first = name.data() + 1;
  const char* last = name.data() + name.size() - extension.size();
  // from_chars takes no "+" and no blank; a leading zero or "-0" is turned
  // away below, where the name is written back from the number.
  const auto read = std::from_chars(first, last, n);
  if (read.ec != std::errc() || read.ptr != last) return std::nullopt;
  const std::string written = page_name(n, extension);
  if (letters == Letters::kExact ? written != name : platform::lower(written) != platform::lower(name))
    return std::nullopt;
  return n;
}

}  // namespace patmap::extract
