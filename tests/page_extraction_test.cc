// The page extraction through the program: every section of a page reaches its
// table, each page's rows carry its key and its counts land in its own record,
// the first memo text lands at block 1, and what the conversion and the line
// import do to a page reaches the record. The rules of each section are tested
// beside their code, on pages held in memory.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/bytes.h"
#include "tests/support/complete_page.h"
#include "tests/support/numbered.h"
#include "tests/support/program.h"
#include "tests/support/tables.h"

namespace {

using patmap::testing::complete_page;
using patmap::testing::numbered;
using patmap::testing::page_of;
using patmap::testing::read_table;
using patmap::testing::run_program;
using patmap::testing::TempDir;

using Rows = std::vector<std::string>;

TEST(PageExtraction, EverySectionReachesItsTable) {
  TempDir dir;
  dir.write("p1.htm", page_of(complete_page("1234567", "09/123,456", "Springfield")));
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;
  auto ti = read_table(dir.file("ti"));
  ASSERT_EQ(ti.size(), 1u);
  auto& r = ti[0];
  EXPECT_EQ(r["nr"], "n1");
  EXPECT_EQ(r["patnr"], "1234567</B>");  // the cut starts one left of where the trimmed line puts it
  EXPECT_EQ(r["date"], "<TD ALIGN=\"RIGHT\"><B>   March 5, 2002</B");  // cut to 40
  EXPECT_EQ(r["year"], "2002");
  EXPECT_EQ(r["ti"], "Widget with a better handle");
  EXPECT_EQ(r["abs"], "A widget is described. It has a handle.");
  EXPECT_EQ(r["address"], "&amp; Jones LLP");
  EXPECT_EQ(r["city"], "Springfield");
  EXPECT_EQ(r["zip"], "IL 62701");
  EXPECT_EQ(r["country"], "US");
  EXPECT_EQ(r["applnr"], "09/123,456");
  EXPECT_EQ(r["filed"], "September 12, 2001");
  EXPECT_EQ(r["nrinv"], "  1");
  EXPECT_EQ(r["nrass"], "  1");
  EXPECT_EQ(r["tc"], " 0");

  auto joined = [&](const std::string& table, const std::vector<std::string>& fields) {
    Rows rows;
    for (auto& row : read_table(dir.file(table))) {
      std::string line;
      for (const std::string& f : fields) line += (line.empty() ? "" : "|") + row[f];
      rows.push_back(line);
    }
    return rows;
  };
  EXPECT_EQ(joined("inv", {"nr", "inv", "invnr", "city", "state", "country"}),
            (Rows{"n1|Doe; John|  1|Springfield|IL|US"}));
  EXPECT_EQ(joined("ass", {"nr", "ass", "assnr", "city", "state", "country"}), (Rows{"n1|Acme|  1|Delft||NL"}));
  EXPECT_EQ(joined("usclass", {"nr", "usclass", "classnr"}), (Rows{"n1|428/209|  1", "n1|428/210|  2"}));
  EXPECT_EQ(joined("intclass", {"nr", "intclass", "classnr"}), (Rows{"n1|A01B 1/00|  1"}));
  EXPECT_EQ(
      joined("patref", {"nr", "patnr", "date", "name", "us", "refnr"}),
      (Rows{"n1|4123456|   Jan., 1980|Smith et al.|Y|         1", "n1| 0 123 456 A1|Mar., 1990|EP|N|      1001"}));
  EXPECT_EQ(joined("litref", {"nr", "ref", "refnr"}), (Rows{"n1|Jones, Handles, 1990|         1"}));
}

TEST(PageExtraction, TwelvePagesEachWriteTheirOwnRecord) {
  TempDir dir;
  for (int i = 1; i <= 12; ++i)
    dir.write(numbered("p", i, ".htm"),
              page_of(complete_page(std::to_string(1000000 + i), numbered("S", i), numbered("City", i))));
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;
  auto ti = read_table(dir.file("ti"));
  ASSERT_EQ(ti.size(), 12u);
  for (int i = 1; i <= 12; ++i) {
    auto& r = ti[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(r["nr"], numbered("n", i));
    EXPECT_EQ(r["patnr"], std::to_string(1000000 + i) + "</B>");
    EXPECT_EQ(r["applnr"], numbered("S", i));
    EXPECT_EQ(r["city"], numbered("City", i));
  }
}

TEST(PageExtraction, CountsLandInTheirOwnPageRecord) {
  TempDir dir;
  for (int i = 1; i <= 12; ++i) {
    std::vector<std::string> lines = {"Inventors:", ""};
    for (int k = 0; k < i % 4 + 1; ++k) lines.push_back(numbered("<B>P", i, "</B> (A, NY)"));
    lines.insert(lines.end(), {"", "Assignee:", "", "", numbered("<B>Co", i, "</B>"), "<BR>"});
    if (i % 2) lines.insert(lines.end(), {"<B>Second</B>", "<BR>"});
    dir.write(numbered("p", i, ".htm"), page_of(lines));
  }
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;
  Rows want, got;
  for (int i = 1; i <= 12; ++i)
    want.push_back(numbered("n", i, "|  ") + std::to_string(i % 4 + 1) + "|  " + std::to_string(i % 2 ? 2 : 1));
  for (auto& r : read_table(dir.file("ti"))) got.push_back(r["nr"] + "|" + r["nrinv"] + "|" + r["nrass"]);
  EXPECT_EQ(got, want);
}

TEST(PageExtraction, FirstAbstractLandsAtBlockOneOfTheMemoFile) {
  TempDir dir;
  std::string text(600, 'a');
  dir.write("p1.htm", page_of({">Abstract", "<P>" + text, "</P>"}));
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;
  std::string dbt = dir.read("ti.dbt");
  ASSERT_EQ(dbt.size(), 1113u);
  EXPECT_EQ(dbt.substr(0, 4), std::string("\x03\0\0\0", 4));  // next free block
  EXPECT_EQ(dbt.substr(512, 600), text);
  EXPECT_EQ(dbt[1112], '\x1a');
  std::string dbf = dir.read("ti.dbf");
  std::size_t header = patmap::testing::le16_at(dbf, 8);
  // the memo field holds the block number right-aligned in its 10 characters
  EXPECT_NE(dbf.find("         1", header), std::string::npos);
}

TEST(PageExtraction, SerialNumberTooWideAsksAndIsStoredCutOrEndsTheRun) {
  std::vector<std::string> page = {"Serial No.:", "", "<B>09/123,456789</B></TD></TR>",
                                   "Filed:",      "", "<b>September 12, 2001</b>"};
  TempDir dir;
  dir.write("p1.htm", "one\n");
  dir.write("p2.htm", page_of(page));
  // Ignore for both values: each is stored cut to its field
  auto run = run_program(dir, "n\rii\r");
  ASSERT_EQ(run.status, 0) << run.output;
  auto ti = read_table(dir.file("ti"));
  ASSERT_EQ(ti.size(), 2u);
  EXPECT_EQ(ti[1]["applnr"], "09/123,456");
  EXPECT_EQ(ti[1]["filed"], "<b>September 12, 2");
  // Each question names the page's record and the value, and the transcript
  // shows each answer as it was taken, the key after the missing ipc.dbf too.
  EXPECT_NE(run.output.find("value too wide for its field: ti.dbf, record 2, field APPLNR: \"09/123,456789\"\n"
                            "Quit or Ignore? (q/i) \ni\n"
                            "value too wide for its field: ti.dbf, record 2, field FILED: "
                            "\"<b>September 12, 2001</b>\"\n"
                            "Quit or Ignore? (q/i) \ni\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("The file ipc.dbf is missing.\nPress any key to continue ... \n<Enter>\n"),
            std::string::npos)
      << run.output;

  TempDir quit;
  quit.write("p1.htm", page_of(page));
  run = run_program(quit, "n\rq");
  EXPECT_EQ(run.status, 1) << run.output;
  // what was written before Quit is in the table, closed properly
  auto kept = read_table(quit.file("ti"));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["nr"], "n1");
  // The line table would take a record of its full width (7,691 bytes) per
  // line, far more than this page: it is left empty.
  EXPECT_TRUE(read_table(quit.file("data")).empty());

  // A page of long lines costs no more in the line table than on disk (a line
  // of 8,713 bytes and its line end take one record): the line table holds
  // the lines of the page the run stopped in.
  std::vector<std::string> long_lines(64, std::string(8713, 'a'));
  long_lines.insert(long_lines.end(), page.begin(), page.end());
  TempDir stopped;
  stopped.write("p1.htm", page_of(long_lines));
  run = run_program(stopped, "n\rq");
  EXPECT_EQ(run.status, 1) << run.output;
  auto lines = read_table(stopped.file("data"));
  ASSERT_EQ(lines.size(), long_lines.size());
  EXPECT_EQ(lines[0]["line"], std::string(7690, 'a'));
  for (std::size_t i = 64; i < long_lines.size(); ++i) EXPECT_EQ(lines[i]["line"], long_lines[i]);
}

// A page too large to be held in memory is read through the line table,
// with the same rows as a page held in memory.
TEST(PageExtraction, APageTooLargeToHoldGivesTheSameRows) {
  std::vector<std::string> page = {"<HR>",
                                   "",
                                   "",
                                   " <B>7,654,321</B>",
                                   "June 5, 2001",
                                   "<font>A title</font>",
                                   "Serial No.:",
                                   "",
                                   "<B>09/123456</B></TD></TR>",
                                   "Inventors:",
                                   "",
                                   "<B>Doe; John</B> (Springfield, IL);"};
  TempDir small, large;
  small.write("p1.htm", page_of(page));
  page.insert(page.begin(), 2200, std::string(8000, '-'));  // about 17.6 MB of lines first
  large.write("p1.htm", page_of(page));
  for (const TempDir* dir : {&small, &large}) ASSERT_EQ(run_program(*dir, "n\r\r").status, 0);
  for (const char* table : {"ti", "inv"}) {
    auto a = read_table(small.file(table)), b = read_table(large.file(table));
    ASSERT_EQ(a.size(), 1u) << table;
    EXPECT_EQ(a, b) << table;
  }
}

TEST(PageExtraction, LongLinesAreCutAndANulLosesTheRestOfItsBlock) {
  TempDir dir;
  std::string long_title(8000, 'x');
  std::string page =
      page_of({"<HR>", "", "", "<B>1</B>", "May 1, 2001", "<font>" + long_title, "</font>", ">Abstract"}) +
      std::string("<P>kept\0lost\n</P>\n", 18);
  dir.write("p1.htm", page);
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;
  auto ti = read_table(dir.file("ti"));
  EXPECT_EQ(ti[0]["ti"], long_title.substr(0, 254));
  // the conversion's replacement sees the block only up to the NUL: the rest of the page is lost
  EXPECT_EQ(ti[0]["abs"], "kept");
}

}  // namespace
