#include "platform/text.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

using namespace patmap::platform;
using namespace std::string_literals;

TEST(Text, SearchesCountFromOneAndGiveZeroWhenAbsent) {
  EXPECT_EQ(at("B>", "<B>123"), 2u);
  EXPECT_EQ(at("x", "abc"), 0u);
  EXPECT_EQ(at("", "abc"), 0u);
  EXPECT_EQ(rat(">", "<a>b>c"), 5u);
  EXPECT_EQ(rat("<BR>", "a<BR>b<BR>c"), 7u);
  EXPECT_EQ(rat("z", "abc"), 0u);
}

TEST(Text, SubstringBoundaries) {
  struct Case {
    std::string text;
    std::size_t start;
    long long len;
    std::string want;
  };
  const Case cases[] = {
      {"abcdef", 0, 100, "abcdef"},  // position 0 reads as 1
      {"abcdef", 1, 100, "abcdef"}, {"abcdef", 3, 2, "cd"},
      {"abcdef", 6, 5, "f"},        {"abcdef", 7, 5, ""},  // past the end
      {"abcdef", 2, 0, ""},                                // length below 1
      {"abcdef", 2, -3, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(substr(c.text, c.start, c.len), c.want) << c.text << " " << c.start;
  EXPECT_EQ(substr("abcdef", 4), "def");
  EXPECT_EQ(substr("abc", 4), "");
  EXPECT_EQ(left("abcdef", 4), "abcd");
  EXPECT_EQ(left("ab", 4), "ab");
}

TEST(Text, TrimmingTouchesOnlyTheBlank) {
  EXPECT_EQ(trim("  a b  "), "a b");
  EXPECT_EQ(ltrim("  a  "), "a  ");
  EXPECT_EQ(rtrim("  a  "), "  a");
  EXPECT_EQ(trim("\t a \t"), "\t a \t");
  EXPECT_EQ(trim("    "), "");
}

TEST(Text, CaseChangeOfAsciiLettersOnly) {
  EXPECT_EQ(upper("abc-XYZ 1"), "ABC-XYZ 1");
  EXPECT_EQ(lower("ABC-xyz 1"), "abc-xyz 1");
  EXPECT_EQ(upper("g\xf6t"), "G\xf6T");
  EXPECT_EQ(lower("\xd6\xc4"), "\xd6\xc4");
}

TEST(Text, ReplaceEveryOccurrence) {
  EXPECT_EQ(replace_all("<B>a</B><B>b", "<B>", ""), "a</B>b");
  EXPECT_EQ(replace_all("a\nb\n", "\n", "\r\n"), "a\r\nb\r\n");
  // the scan goes on behind a replacement: a CR that is put in is never paired again
  EXPECT_EQ(replace_all("\r\r\r", "\r\r", "\r"), "\r\r");
  EXPECT_EQ(replace_all("\r\r\r\r", "\r\r", "\r"), "\r\r");
  EXPECT_EQ(replace_all("abc", "", "x"), "abc");
}

TEST(Text, ReplaceSeesTheTextOnlyUpToItsFirstNul) {
  // the part before the NUL holds the searched text: the result ends before the NUL
  EXPECT_EQ(replace_all("a\nb\0c\nd"s, "\n", "\r\n"), "a\r\nb");
  // it does not: the text comes back whole, NUL included
  EXPECT_EQ(replace_all("ab\0c\nd"s, "\n", "\r\n"), "ab\0c\nd"s);
  EXPECT_EQ(replace_all("\0\n"s, "\n", "\r\n"), "\0\n"s);
}

TEST(Text, ByteReplacementSeesTheWholeText) {
  EXPECT_EQ(replace_bytes("a\nb\0c\nd"s, "\n", "\r\n"), "a\r\nb\0c\r\nd"s);
  EXPECT_EQ(replace_bytes("\x1a\0\x1a"s, "\x1a", " "), " \0 "s);
  EXPECT_EQ(replace_bytes("abc", "", "x"), "abc");
}

TEST(Text, NumberToText) {
  struct Case {
    double v;
    int w;
    int d;
    std::string want;
  };
  const Case cases[] = {
      {0.61234, 8, 4, "  0.6123"},
      {0.61236, 8, 4, "  0.6124"},
      {0.0, 8, 4, "  0.0000"},
      {-0.25, 8, 4, " -0.2500"},
      {-0.00001, 8, 4, "  0.0000"},  // a zero result has no minus sign
      {-4900.0, 8, 4, "********"},
      {1000.0, 8, 4, "********"},
      {999.99994, 8, 4, "999.9999"},
      {2002.0, 4, 0, "2002"},
      {10000.0, 4, 0, "****"},
      {-999.0, 4, 0, "-999"},
      {-1000.0, 4, 0, "****"},
      {7.0, 3, 0, "  7"},
      {1.111, 6, 2, "  1.11"},
      {0.05, 6, 2, "  0.05"},
      {2.5, 3, 0, "  3"},
      {-2.5, 3, 0, " -3"},
      {0.125, 5, 2, " 0.13"},
      {1.0 / 3.0, 10, 5, "   0.33333"},
      {0.66666 + 1.0 / 3.0, 10, 5, "   0.99999"},
      {1.0, 10, 5, "   1.00000"},
  };
  for (const auto& c : cases) EXPECT_EQ(str(c.v, c.w, c.d), c.want) << c.v << " " << c.w << "," << c.d;

  // At a field's own width a longer text is written whole; only a value
  // without digits to write stays asterisks.
  const Case own[] = {
      {7.0, 3, 0, "  7"},
      {123456.7, 8, 3, "123456.700"},
      {1e10, 4, 0, "10000000000"},
      {-1000.0, 4, 0, "-1000"},
      {-0.00001, 8, 4, "  0.0000"},
      {std::numeric_limits<double>::infinity(), 4, 0, "****"},
      {1e306, 20, 3, "********************"},  // scaled to its decimals it is no longer finite
  };
  for (const auto& c : own) EXPECT_EQ(str_own_width(c.v, c.w, c.d), c.want) << c.v << " " << c.w << "," << c.d;
}

TEST(Text, RoundingBoundaryIsJustBelowOneHalf) {
  // 0.4999999999999999 itself stays below; anything above it rounds away from zero
  EXPECT_EQ(round_half_away(0.4999999999999999, 0), 0.0);
  EXPECT_EQ(round_half_away(0.49999999999999994, 0), 1.0);  // the next double up
  EXPECT_EQ(round_half_away(0.5, 0), 1.0);
  EXPECT_EQ(round_half_away(-0.5, 0), -1.0);
  EXPECT_EQ(round_half_away(1.005, 2), 1.0);  // 100.49999999999999 as a double
  EXPECT_EQ(round_half_away(2.675, 2), 2.68);
}

TEST(Text, WholeNumberWithoutWidth) {
  EXPECT_EQ(str(7LL), "         7");
  EXPECT_EQ(str(-3LL), "        -3");
  EXPECT_EQ(str(12345678901LL), "12345678901");
  EXPECT_EQ(trim(str(0LL)), "0");
}

TEST(Text, TextToNumber) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  struct Case {
    std::string text;
    double want;
  };
  const Case cases[] = {
      {" 2002</B>", 2002},
      {"\t 12ab3", 12},
      {"-3", -3},
      {"+4.5x", 4.5},
      {"1.5e2", 150},
      {"1e", 1},
      {"2e+", 2},
      {".5", 0.5},
      {"7.", 7},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {" . ", 0},
      {"2004", 2004},
      {" 7x", 7},
      {"0000", 0},
      {"1,000", 1},
      {"inf", 0},
      {"0x10", 0},
      // beyond the range of a double, as a C reader reads it
      {"9e999", kInfinity},
      {" -9e999 Berlin", -kInfinity},
      {"1e999", kInfinity},
      {"1e-999", 0},
      {"-1e-999", 0},
      {"4.9e-324", 4.9e-324},
  };
  for (const auto& c : cases) EXPECT_EQ(val(c.text), c.want) << "'" << c.text << "'";
}

TEST(Text, SmallHelpers) {
  EXPECT_EQ(patmap::platform::log(0), 0);
  EXPECT_EQ(patmap::platform::log(-1), 0);
  EXPECT_DOUBLE_EQ(patmap::platform::log(2.16) / patmap::platform::log(2), 1.1110313123887439);
  EXPECT_EQ(space(3), "   ");
  EXPECT_EQ(space(0), "");
  EXPECT_EQ(chr(26), "\x1a");
  EXPECT_EQ(chr(0), std::string(1, '\0'));
}

TEST(Text, ExcerptForAMessage) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string want;
  };
  const Case cases[] = {
      {"<b>September 12, 2001</b>", 60, "<b>September 12, 2001</b>"},
      {std::string(60, 'a'), 60, std::string(60, 'a')},
      {std::string(61, 'a'), 60, std::string(60, 'a') + "..."},
      {"a\tb\r\n"s + '\0', 60, "a\\x09b\\x0D\\x0A\\x00"},  // control bytes readable, NUL too
      {"ab\x01"
       "cd",
       3, "ab\\x01..."},
      {"ab\xC3\xA9z", 3, "ab..."},          // the cut falls inside a character: it goes before it
      {"ab\xE2\x82\xACz", 4, "ab..."},      // inside a three-byte character
      {"ab\xC3\xA9z", 4, "ab\xC3\xA9..."},  // after it
      {"", 60, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(excerpt(c.text, c.limit), c.want) << c.text;
}

TEST(Text, Comparisons) {
  EXPECT_TRUE(begins_with("Y", "Y"));
  EXPECT_TRUE(begins_with("abc", ""));
  EXPECT_FALSE(begins_with("K", "KR"));  // a shorter text never matches
  EXPECT_TRUE(begins_with("KRX", "KR"));
  EXPECT_FALSE(begins_with("kr", "KR"));
  EXPECT_TRUE(equals_exact("<BR>", "<BR>"));
  EXPECT_FALSE(equals_exact(" <BR>", "<BR>"));
  EXPECT_TRUE(contains("a<HR>b", "<HR>"));
  EXPECT_FALSE(contains("a<hr>b", "<HR>"));
  EXPECT_TRUE(below_blank(""));
  EXPECT_TRUE(below_blank("\tx"));
  EXPECT_FALSE(below_blank(" x"));
}

// The quick search finds what the plain one finds: random texts over a small
// alphabet, where candidates and near misses are frequent, at every length
// around the sixteen positions compared at a time.
TEST(Text, FindTextAsThePlainSearch) {
  std::mt19937 random(99);
  const char alphabet[] = {'<', 'H', 'R', '>', ' ', '\0', 'a'};
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 70, ' '), needle(1 + random() % 6, ' ');
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    for (char& c : needle) c = alphabet[random() % sizeof alphabet];
    ASSERT_EQ(find_text(text, needle), std::string_view(text).find(needle)) << round;
  }
  EXPECT_EQ(find_text("abc", ""), 0u);
  EXPECT_EQ(find_text("", "a"), std::string_view::npos);
}
