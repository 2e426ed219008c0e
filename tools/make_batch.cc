// make_batch <folder> <count> [--seed S] [--start N]
//
// Writes <count> synthetic patent pages p<N>.htm, p<N+1>.htm, ... into
// <folder> (created when missing). The same seed always gives the same pages.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>

#include "tools/synthetic_batch.h"

namespace {

constexpr const char* kUsage =
    "usage: make_batch <folder> <count> [--seed S] [--start N]\n"
    "  writes <count> synthetic pages p<N>.htm ... into <folder>\n"
    "  --seed S   the seed, a whole number from 0 (default 1)\n"
    "  --start N  the number of the first page (default 1)\n";

// Accepts a text only when from_chars reads all of it: "1x" fails on the trailing x, "" is refused
// before parsing, and "-1" fails for the unsigned seed.
template <typename T>
bool parse(std::string_view text, T& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Status 2 marks a usage error, apart from the 1 that a failure while writing returns.
int usage(const std::string& problem) {
  std::fprintf(stderr, "make_batch: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  // -1 holds no meaning of its own, because the positional check below refuses a run that gave no
  // count.
  long long count = -1;
  std::uint64_t seed = 1;
  long long start = 1;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // A flag takes the next argument as its value, so flags may come before, between or after the
    // two positional arguments.
    if (arg == "--seed" || arg == "--start") {
      if (i + 1 >= argc) return usage(std::string(arg) + " needs a value");
      std::string_view value = argv[++i];
      bool ok = arg == "--seed" ? parse(value, seed) : parse(value, start);
      if (!ok) return usage("not a valid " + std::string(arg.substr(2)) + ": " + std::string(value));
    } else if (positional == 0) {
      folder = arg;
      ++positional;
    } else if (positional == 1) {
      // count is signed, so "-1" parses and has to be refused here.
      if (!parse(arg, count) || count < 0) return usage("not a valid count: " + std::string(arg));
      ++positional;
    } else {
      return usage("unexpected argument: " + std::string(arg));
    }
  }
  if (positional < 2) return usage("a folder and a count are needed");
  // An empty first argument still counts as a positional, so it reaches this check rather than the
  // one above.
  if (folder.empty()) return usage("the folder name is empty");

  // Any exception from writing, such as a folder that cannot be made, becomes status 1 with its
  // message.
  try {
    patmap::tools::write_batch(folder, count, seed, start);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_batch: %s\n", e.what());
    return 1;
  }
  return 0;
}
