// Cited US and foreign patents ("patref.dbf") and other references
// ("litref.dbf" with its memo file).
#include <gtest/gtest.h>

#include "tests/e2e_util.h"
#include "tests/table_reader.h"

namespace {

using patmap::testing::page_of;
using patmap::testing::read_table;
using patmap::testing::run_program;
using patmap::testing::TempDir;

using Rows = std::vector<std::string>;

TEST(ReferenceSections, CitedPatents) {
  TempDir dir;
  dir.write("p1.htm", page_of({
                          "<TABLE>",
                          "<TR><TD>U.S. Patent Documents</TD></TR>",
                          "<TR><TD><a href=\"/netacgi/nph?s1=4123456.PN.\">4123456</a></TD>",
                          "   Jan., 1980<TD>",
                          "Smith et al.</TD>",
                          "<TR>passed over",
                          "<a href=x>4234567</a>",
                          "<TD>Feb., 1981",  // tag-led: empty date
                          "",                // empty name line: read as a name, it does not end the loop
                          "Foreign Patent Documents",  // the US loop goes on past it
                          "<TD ALIGN=left>  0 123 456 A1</TD>",
                          "Mar., 1990</TD>",
                          "EP</TD>",
                          "<TD ALIGN=left>  WO1234567890123456789012345<TD>",
                          "1991<",
                          "no tag, so no name",
                          "\tend of the section",
                          "<a href=y>9999999</a>",
                          "=left>  8888888<",
                      }));
  // without the US marker the foreign rows still start at 1001
  dir.write("p2.htm", page_of({"Foreign Patent Documents", "=left>>X1<", "d<", "n<"}));
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;
  Rows rows;
  for (auto& r : read_table(dir.file("patref")))
    rows.push_back(r["nr"] + "|" + r["patnr"] + "|" + r["date"] + "|" + r["name"] + "|" + r["us"] + "|" + r["refnr"]);
  EXPECT_EQ(rows, (Rows{
                      "n1|4123456|   Jan., 1980|Smith et al.|Y|         1",
                      "n1|4234567|||Y|         2",
                      "n1| 0 123 456 A1|Mar., 1990|EP|N|      1001",
                      "n1| WO12345678901234567|1991||N|      1002",
                      "n2|X1|d|n|N|      1001",
                  }));
}

struct LitRow {
  std::string nr, ref, fullref, refnr;
  bool operator==(const LitRow&) const = default;
};
std::ostream& operator<<(std::ostream& os, const LitRow& r) {
  return os << r.nr << "|" << r.ref << "|" << r.fullref << "|" << r.refnr;
}

TEST(ReferenceSections, OtherReferences) {
  std::string a254(254, 'a'), b254(254, 'b'), a255(255, 'c'), b255(255, 'd');
  const std::vector<std::vector<std::string>> pages = {
      // 1: joined continuation lines, a "." line, " ." joined, a line without "<BR>", the end at "</TD>"
      {"<b>Other References</b><BR>Smith, Widgets, 1990", "continued text", "<BR>Jones, Handles",
       ".  Second para", " . joined", "xyzLast one", "tail</TD>", "<BR>never read</TD>"},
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
  };
  TempDir dir;
  for (std::size_t i = 0; i < pages.size(); ++i) dir.write("p" + std::to_string(i + 1) + ".htm", page_of(pages[i]));
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<LitRow> rows;
  for (auto& r : read_table(dir.file("litref"))) rows.push_back({r["nr"], r["ref"], r["fullref"], r["refnr"]});
  std::vector<LitRow> want = {
      {"n1", "Smith, Widgets, 1990 continued text", "", "         1"},
      {"n1", "Jones, Handles", "", "         2"},
      {"n1", "Second para  . joined", "", "         3"},  // the continuation keeps its blank
      {"n1", "Last one tail", "", "         4"},
      {"n2", "><TD>Other References", "", "         1"},
      {"n3", "First ref", "", "         1"},
      {"n3", "Last ref", "", "         2"},
      {"n4", a254, "", "         1"},
      {"n4", b254, b254, "         2"},
      {"n5", a255.substr(0, 254), a255, "         1"},
      {"n5", b255.substr(0, 254), b255, "         2"},
      {"n6", "only", "", "         1"},
      {"n6", "", "", "         2"},
  };
  EXPECT_EQ(rows, want);
}

}  // namespace
