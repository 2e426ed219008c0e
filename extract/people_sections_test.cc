// Inventors ("inv.dbf") and assignees ("ass.dbf") with their locations, and
// their counts in the page's patent record: a few lines in, rows out.
#include "extract/people_sections.h"

#include <gtest/gtest.h>

#include "extract/page_test_util.h"

namespace patmap::extract {
namespace {

using testing::PageSections;
using testing::Rows;

TEST_F(PageSections, InventorsAndAssignees) {
  extract_all({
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
      {"<TR><TD>Assignee:</TD>",
       "<TD>",
       "",
       "<B>GENERAL WIDGET WORKS INC.</B>",
       "Springfield, IL",
       "IL",
       "<B>Acme</B>",
       "Delft",
       "<B><I>NL</I></B>",
       "<BR>",
       "<B>Foo GmbH</B>",
       "<BR>",
       "ab 7x",
       "abc2004",
       "<B>Bar Ltd</B>",
       "Tokyo",
       "(<I>JP</I>)",
       "<B>Baz</B>",
       "",
       "<B><I>DE</I></B>",
       "<B>Never read</B>"},
      // 6: " <BR>" is a name line; a separator followed by an empty line ends the section
      {"Assignee:", "-", "-", " <BR>", "Springfield", "IL", "<BR>", "", "<B>Never read</B>"},
      // 7: a line beginning with a tab ends the section at once
      {"Assignee:", "-", "-", "\tTabbed", "x", "y"},
      // 8: the name on the last line
      {"Assignee:", "-", "-", "<B>LAST CO</B>"},
      // 9: the marker on the last line
      {"x", "Assignee:"},
  });

  EXPECT_EQ(rows(tables_.inv, {"nr", "inv", "invnr", "city", "state", "country"}),
            (Rows{
                "n1|Doe; John|  1|Springfield|IL|US",
                "n1|M&uuml;ller; Hans|  2|berlin||DE",
                "n1|Kim; Lee|  3|Suwon-si||KR",
                "n2|Doe|  1|Delft||NL",
                "n2|oe|  2|The Hague||NL",
                "n2||  3|Austin|TX|US",
                "n2|Nine|  4|berlin||DE",
            }));
  EXPECT_EQ(rows(tables_.ass, {"nr", "ass", "assnr", "city", "state", "country"}),
            (Rows{
                "n5|General widget works inc.|  1|Springfield|IL|US",
                "n5|Acme|  2|Delft||NL",
                "n5|Foo gmbh|  3|||",
                "n5|Bar ltd|  4|Tokyo||(J",
                "n5|Baz|  5|||DE",
                "n6||  1|Springfield|IL|US",
                "n8|Last co|  1|||US",
            }));
  EXPECT_EQ(rows(tables_.ti, {"nr", "nrinv", "nrass"}),
            (Rows{"n1|  3|", "n2|  4|", "n3|  0|", "n4|  0|", "n5||  5", "n6||  1", "n7||  0", "n8||  1", "n9||  0"}));
}

TEST_F(PageSections, NamesAndCitiesAreCutToTheirFields) {
  const std::string name(170, 'n'), city(70, 'c');
  extract(1, {"Inventors:", "", "<B>" + name + "</B> (" + city + ", <B><I>FRA</I></B>)", "", "Assignee:", "", "",
              "<B>" + name + "</B>", city, "<I>FRA</I>"});
  const std::string cut_name = name.substr(0, 160);
  std::string cut_city = city.substr(0, 60), cut_assignee = cut_name;
  cut_city[0] = 'C';
  cut_assignee[0] = 'N';
  EXPECT_EQ(rows(tables_.inv, {"inv", "city", "country"}), (Rows{cut_name + "|" + cut_city + "|FR"}));
  EXPECT_EQ(rows(tables_.ass, {"ass", "city", "country"}), (Rows{cut_assignee + "|" + cut_city + "|FR"}));
}

}  // namespace
}  // namespace patmap::extract
