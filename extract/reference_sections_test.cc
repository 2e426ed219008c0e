// Cited US and foreign patents ("patref.dbf") and other references
// ("litref.dbf" with its memo file): a few lines in, rows out.
#include "extract/reference_sections.h"

#include <gtest/gtest.h>

#include "extract/page_test_util.h"

namespace patmap::extract {
namespace {

using testing::PageSections;
using testing::Rows;

TEST_F(PageSections, CitedPatents) {
  extract_all({
      {
          "<TABLE>",
          "<TR><TD>U.S. Patent Documents</TD></TR>",
          "<TR><TD><a href=\"/netacgi/nph?s1=4123456.PN.\">4123456</a></TD>",
          "   Jan., 1980<TD>",
          "Smith et al.</TD>",
          "<TR>passed over",
          "<a href=x>4234567</a>",
          "<TD>Feb., 1981",            // tag-led: empty date
          "",                          // empty name line: read as a name, it does not end the loop
          "Foreign Patent Documents",  // the US loop goes on past it
          "<TD ALIGN=left>  0 123 456 A1</TD>",
          "Mar., 1990</TD>",
          "EP</TD>",
          "<TD ALIGN=left>  WO1234567890123456789012345<TD>",  // cut to the field
          "1991<",
          "no tag, so no name",
          "\tend of the section",
          "<a href=y>9999999</a>",
          "=left>  8888888<",
      },
      // without the US marker the foreign rows still start at 1001
      {"Foreign Patent Documents", "=left>>X1<", "d<", "n<"},
  });
  EXPECT_EQ(rows(tables_.patref, {"nr", "patnr", "date", "name", "us", "refnr"}),
            (Rows{
                "n1|4123456|   Jan., 1980|Smith et al.|Y|         1",
                "n1|4234567|||Y|         2",
                "n1| 0 123 456 A1|Mar., 1990|EP|N|      1001",
                "n1| WO12345678901234567|1991||N|      1002",
                "n2|X1|d|n|N|      1001",
            }));
}

TEST_F(PageSections, CitedPatentNameIsCutAndAnOverlongDateIsThePlatformsError) {
  extract(1, {"U.S. Patent Documents", "<a href=x>1</a>", std::string(31, 'd') + "<", std::string(60, 'n') + "<"});
  EXPECT_EQ(take_errors(),
            "value too wide for its field [patref.dbf, record 1, field DATE: \"" + std::string(31, 'd') + "\"]\n");
  EXPECT_EQ(rows(tables_.patref, {"date", "name"}), (Rows{std::string(30, 'd') + "|" + std::string(50, 'n')}));
}

TEST_F(PageSections, OtherReferences) {
  const std::string a254(254, 'a'), b254(254, 'b'), a255(255, 'c'), b255(255, 'd');
  extract_all({
      // 1: joined continuation lines, a "." line, " ." joined, a line without "<BR>", the end at "</TD>"
      {"<b>Other References</b><BR>Smith, Widgets, 1990", "continued text", "<BR>Jones, Handles", ".  Second para",
       " . joined", "xyzLast one", "tail</TD>", "<BR>never read</TD>"},
      // 2: the marker line holds "</TD>": one row cut from it (no "<BR>": from its fourth character)
      {"<TR><TD>Other References</TD>"},
      // 3: a "." line holding "</TD>" ends the loop and gives the last row
      {"<BR>Other References<BR>First ref", ".<BR>Last ref</TD>"},
      // 4: 254 characters: no memo in the loop, a memo after it
      {"Other References<BR>" + a254, ".<BR>" + b254 + "</TD>"},
      // 5: 255 characters: a memo in both places
      {"Other References<BR>" + a255, ".<BR>" + b255 + "</TD>"},
      // 6: running to the end of the page without "</TD>"
      {"Other References<BR>only"},
  });
  EXPECT_EQ(rows(tables_.litref, {"nr", "ref", "fullref", "refnr"}),
            (Rows{
                "n1|Smith, Widgets, 1990 continued text||         1",
                "n1|Jones, Handles||         2",
                "n1|Second para  . joined||         3",  // the continuation keeps its blank
                "n1|Last one tail||         4",
                "n2|><TD>Other References||         1",
                "n3|First ref||         1",
                "n3|Last ref||         2",
                "n4|" + a254 + "||         1",
                "n4|" + b254 + "|" + b254 + "|         2",
                "n5|" + a255.substr(0, 254) + "|" + a255 + "|         1",
                "n5|" + b255.substr(0, 254) + "|" + b255 + "|         2",
                "n6|only||         1",
                "n6|||         2",
            }));
}

}  // namespace
}  // namespace patmap::extract
