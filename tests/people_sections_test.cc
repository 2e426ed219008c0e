// Inventors ("inv.dbf") and assignees ("ass.dbf") with their locations, and
// their counts in each page's patent record.
#include <gtest/gtest.h>

#include "tests/e2e_util.h"
#include "tests/table_reader.h"

namespace {

using patmap::testing::page_of;
using patmap::testing::read_table;
using patmap::testing::run_program;
using patmap::testing::TempDir;

using Rows = std::vector<std::string>;

Rows people(const std::string& table, const std::string& name, const std::string& number) {
  Rows rows;
  for (auto& r : read_table(table))
    rows.push_back(r["nr"] + "|" + r[name] + "|" + r[number] + "|" + r["city"] + "|" + r["state"] + "|" + r["country"]);
  return rows;
}

Rows counts(const std::string& ti) {
  Rows rows;
  for (auto& r : read_table(ti)) rows.push_back(r["nr"] + "|" + r["nrinv"] + "|" + r["nrass"]);
  return rows;
}

TEST(PeopleSections, InventorsAndAssignees) {
  const std::vector<std::vector<std::string>> pages = {
      // 1: three inventor lines, the last naming two inventors
      {"<TR><TD>Inventors:</TD>", "<TD>", "<B>Doe; John</B> (Springfield, IL);",
       "<B>M&uuml;ller; Hans</B> (12345 Berlin, <B><I>DE</I></B>);",
       "<B>Kim; Lee</B> (Suwon-Si, <B><I>KR</I></B>), <B>Park; Min</B> (Seoul, <B><I>KR</I></B>)", "</TD>"},
      // 2: names beginning with "; " and ";", a line with "<B>" but no "</B", and a
      //    post code beyond the range of a number (infinity is above 0)
      {"Inventors:", "x", "<B>; Doe</B> (Delft, <B><I>NL</I></B>)", "<B>;Doe</B> (Den Haag, <B><I>NL</I></B>)",
       "<B>Nameless (Austin, TX)", "<B>Nine</B> (9e999 Berlin, <B><I>DE</I></B>)"},
      // 3: the marker, but no "<B>" two lines after it
      {"Inventors:", "x", "no bold here"},
      // 4: the marker on the last line
      {"x", "Inventors:"},
      // 5: assignee blocks: city and state lines, abroad, a separator, a "<BR>" location,
      //    passed-over lines, and a name followed by an empty line
      {"<TR><TD>Assignee:</TD>", "<TD>", "", "<B>GENERAL WIDGET WORKS INC.</B>", "Springfield, IL", "IL",
       "<B>Acme</B>", "Delft", "<B><I>NL</I></B>", "<BR>", "<B>Foo GmbH</B>", "<BR>", "ab 7x", "abc2004",
       "<B>Bar Ltd</B>", "Tokyo", "(<I>JP</I>)", "<B>Baz</B>", "", "<B><I>DE</I></B>", "<B>Never read</B>"},
      // 6: " <BR>" is a name line; a separator followed by an empty line ends the section
      {"Assignee:", "-", "-", " <BR>", "Springfield", "IL", "<BR>", "", "<B>Never read</B>"},
      // 7: a line beginning with a tab ends the section at once
      {"Assignee:", "-", "-", "\tTabbed", "x", "y"},
      // 8: the name on the last line
      {"Assignee:", "-", "-", "<B>LAST CO</B>"},
      // 9: the marker on the last line
      {"x", "Assignee:"},
  };
  TempDir dir;
  for (std::size_t i = 0; i < pages.size(); ++i) dir.write("p" + std::to_string(i + 1) + ".htm", page_of(pages[i]));
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;

  EXPECT_EQ(people(dir.file("inv"), "inv", "invnr"), (Rows{
                                                         "n1|Doe; John|  1|Springfield|IL|US",
                                                         "n1|M&uuml;ller; Hans|  2|berlin||DE",
                                                         "n1|Kim; Lee|  3|Suwon-si||KR",
                                                         "n2|Doe|  1|Delft||NL",
                                                         "n2|oe|  2|The Hague||NL",
                                                         "n2||  3|Austin|TX|US",
                                                         "n2|Nine|  4|berlin||DE",
                                                     }));
  EXPECT_EQ(people(dir.file("ass"), "ass", "assnr"), (Rows{
                                                         "n5|General widget works inc.|  1|Springfield|IL|US",
                                                         "n5|Acme|  2|Delft||NL",
                                                         "n5|Foo gmbh|  3|||",
                                                         "n5|Bar ltd|  4|Tokyo||(J",
                                                         "n5|Baz|  5|||DE",
                                                         "n6||  1|Springfield|IL|US",
                                                         "n8|Last co|  1|||US",
                                                     }));
  EXPECT_EQ(counts(dir.file("ti")), (Rows{"n1|  3|", "n2|  4|", "n3|  0|", "n4|  0|", "n5||  5", "n6||  1", "n7||  0",
                                          "n8||  1", "n9||  0"}));
}

TEST(PeopleSections, CountsLandInTheirOwnPageRecord) {
  TempDir dir;
  for (int i = 1; i <= 12; ++i) {
    std::vector<std::string> lines = {"Inventors:", ""};
    for (int k = 0; k < i % 4 + 1; ++k) lines.push_back("<B>P" + std::to_string(i) + "</B> (A, NY)");
    lines.insert(lines.end(), {"", "Assignee:", "", "", "<B>Co" + std::to_string(i) + "</B>", "<BR>"});
    if (i % 2) lines.insert(lines.end(), {"<B>Second</B>", "<BR>"});
    dir.write("p" + std::to_string(i) + ".htm", page_of(lines));
  }
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;
  Rows want;
  for (int i = 1; i <= 12; ++i)
    want.push_back("n" + std::to_string(i) + "|  " + std::to_string(i % 4 + 1) + "|  " + std::to_string(i % 2 ? 2 : 1));
  EXPECT_EQ(counts(dir.file("ti")), want);
}

}  // namespace
