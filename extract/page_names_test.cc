/*
 * Checks page_number on a table of names, each against the number expected with exact letters and
 * with any case. A name is taken only when page_name, given the number read from it, writes the
 * same name back: "p-0.htm" reads as 0 but is written "p0.htm", so it gives nothing.
 */
#include "extract/page_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using patmap::extract::Letters;
using patmap::extract::page_number;

TEST(PageNames, OnlyTheNamesThePageLoopWrites) {
  struct Case {
    std::string name;
    // An empty optional means the name gives no number under that letter rule.
    std::optional<long long> exact, any_case;
  };
  const std::optional<long long> none;
  const Case cases[] = {
      {"p1.htm", 1, 1},
      {"p0.htm", 0, 0},
      {"p-3.htm", -3, -3},
      {"p123456.htm", 123456, 123456},
      {"P3.HTM", none, 3},
      {"p3.Htm", none, 3},
      {"p01.htm", none, none},  // the loop writes "p1.htm"
      {"p+1.htm", none, none},
      {"p-0.htm", none, none},
      {"p 1.htm", none, none},
      {"p1 .htm", none, none},
      {"p.htm", none, none},
      {"p-.htm", none, none},
      {"p1x.htm", none, none},
      {"p1.htm.htm", none, none},
      {"p1.html", none, none},
      {"p1.txt", none, none},
      {"xp1.htm", none, none},
      {"portfolio.htm", none, none},
      {"p99999999999999999999.htm", none, none},  // no whole number of the loop's range
      {"", none, none},
  };
  // Each name is read both ways and printed when a check fails.
  for (const Case& c : cases) {
    EXPECT_EQ(page_number(c.name, ".htm", Letters::kExact), c.exact) << c.name;
    EXPECT_EQ(page_number(c.name, ".htm", Letters::kAnyCase), c.any_case) << c.name;
  }
  EXPECT_EQ(page_number("p7.txt", ".txt", Letters::kExact), 7);
  // The text after "p" is not a number, so from_chars fails before any case comparison.
  EXPECT_EQ(page_number("Patent notes.txt", ".txt", Letters::kAnyCase), std::nullopt);
  EXPECT_EQ(page_number("plan.txt", ".txt", Letters::kAnyCase), std::nullopt);
}
