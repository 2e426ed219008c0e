// The names of the page files and text copies as the page loop writes them:
// "p" and the page number in decimal without blanks, then ".htm" or ".txt"
// ("p1.htm", "p-3.txt"; never "p01.htm" or "p+1.htm").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace patmap::extract {

enum class Letters {
  kExact,    // "p" and the extension as written: what the page loop opens
  kAnyCase,  // "P1.HTM" too: the names a deletion of the run's pages takes
};

// "p<n><extension>" for the page number `n`.
std::string page_name(long long n, std::string_view extension);

// The page number of `name` when it is "p<n><extension>" as the page loop
// writes it for some number n; nothing otherwise.
std::optional<long long> page_number(std::string_view name, std::string_view extension, Letters letters);

}  // namespace patmap::extract
