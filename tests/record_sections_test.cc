// The patent record of each page in "ti.dbf", from small pages in the layout
// the section markers describe.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/e2e_util.h"
#include "tests/table_reader.h"

namespace {

using patmap::testing::page_of;
using patmap::testing::read_table;
using patmap::testing::run_program;
using patmap::testing::TempDir;

// A page holding every section of the patent record.
std::vector<std::string> complete_page(const std::string& number, const std::string& serial, const std::string& city) {
  // The header's number line is the third after the first "<HR>", and the date comes from the
  // first line from there on that holds a ",". The title, abstract, address, serial and filing
  // fields each start at their own marker line, and the tests below trace each one.
  return {
      "<HTML><HEAD><TITLE>Patent</TITLE></HEAD>",
      "<BODY>",
      "<HR>",
      "<TABLE WIDTH=\"100%\">",
      "<TR><TD ALIGN=\"LEFT\">United States Patent</TD>",
      " <B>" + number + "</B>",
      "<TD ALIGN=\"RIGHT\"><B>   March 5, 2002</B></TD></TR>",
      "</TABLE>",
      "<HR>",
      "<font size=\"+1\">Widget with a",
      "<I>better</I> handle",
      "</font><BR>",
      "<BR><CENTER><B>Abstract</B></CENTER>",
      "<P>A widget is described.",
      "   It has a handle.   ",
      "</P>",
      "<TABLE>",
      "<TR><TD>Correspondence Address:</TD></TR>",
      "<TR><TD>",
      "<TD>  <B>Smith</B> &amp; Jones LLP",
      "line not read",
      "  " + city + "  ",
      "IL",
      "62701",
      "US",
      "</TABLE>",
      "<TR><TD>Serial No.:</TD>",
      "<TD>",
      "<B>" + serial + "</B></TD></TR>",
      "<TR><TD>Filed:</TD>",
      "<TD>",
      "<B>September 12, 2001</B></TD></TR>",
      "</BODY></HTML>",
  };
}

// The input answers N to the downloader question. Its first Enter accepts the start number, so
// p1.htm is read first, and the last Enter is the key that the wait for the missing ipc.dbf asks
// for.
TEST(RecordSections, CompletePage) {
  TempDir dir;
  dir.write("p1.htm", page_of(complete_page("1234567", "09/123,456", "Springfield")));
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;
  auto ti = read_table(dir.file("ti"));
  ASSERT_EQ(ti.size(), 1u);
  auto& r = ti[0];
  // The record number is "n" followed by the page number.
  EXPECT_EQ(r["nr"], "n1");
  EXPECT_EQ(r["patnr"], "1234567</B>");  // the cut starts one left of where the trimmed line puts it
  EXPECT_EQ(r["date"], "<TD ALIGN=\"RIGHT\"><B>   March 5, 2002</B");  // cut to 40
  // The year is the number after the first "," of the date line, here " 2002</B>...",
  // right-aligned in four characters.
  EXPECT_EQ(r["year"], "2002");
  // The title lines, from the "<font" line up to the "</font>" line, are joined with one blank
  // each, and the "<I>" tags are gone.
  EXPECT_EQ(r["ti"], "Widget with a better handle");
  // The abstract joins the lines after the "Abstract" marker up to "</P>". The first line loses
  // its "<P>" and the second its outer blanks.
  EXPECT_EQ(r["abs"], "A widget is described. It has a handle.");
  // The address line is the second after "Correspondence Address:". Only its text after the last
  // ">" is kept, trimmed, with "&amp;" left as it stands.
  EXPECT_EQ(r["address"], "&amp; Jones LLP");
  // The city is the fourth line after the marker, trimmed, so the third line is skipped.
  EXPECT_EQ(r["city"], "Springfield");
  // The zip field joins the fifth and sixth lines after the marker with one blank; the country is
  // the seventh.
  EXPECT_EQ(r["zip"], "IL 62701");
  EXPECT_EQ(r["country"], "US");
  // Serial number and filing date each come from the second line after their marker, from between
  // "<B>" and "</B>".
  EXPECT_EQ(r["applnr"], "09/123,456");
  EXPECT_EQ(r["filed"], "September 12, 2001");
  EXPECT_EQ(r["nrinv"], "");
  // With no ipc.dbf no class weights are computed, so this numeric field stays zero, right-aligned
  // in its two characters.
  EXPECT_EQ(r["tc"], " 0");
}

// An empty page and a page with none of the markers each still get their record, in page order.
TEST(RecordSections, PageWithoutSectionsStillGetsItsRecord) {
  TempDir dir;
  dir.write("p1.htm", "");
  dir.write("p2.htm", page_of({"<html>", "nothing to see, here", "</html>"}));
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;
  auto ti = read_table(dir.file("ti"));
  ASSERT_EQ(ti.size(), 2u);
  for (auto& r : ti) {
    // A numeric field left unset is written as zero right-aligned in four characters, while the
    // character fields stay empty.
    EXPECT_EQ(r["year"], "   0");
    for (const char* f : {"patnr", "date", "ti", "abs", "applnr", "filed", "address", "city", "zip", "country"})
      EXPECT_EQ(r[f], "") << f;
  }
  EXPECT_EQ(ti[0]["nr"], "n1");
  EXPECT_EQ(ti[1]["nr"], "n2");
}

// Pages p1 to p12 are read until the missing p13, so the records come in page-number order, with
// p10 after p9. The number, serial and city differ on each page, which shows that no field carries
// over from the page before.
TEST(RecordSections, TwelvePagesEachWriteTheirOwnRecord) {
  TempDir dir;
  for (int i = 1; i <= 12; ++i)
    dir.write("p" + std::to_string(i) + ".htm",
              page_of(complete_page(std::to_string(1000000 + i), "S" + std::to_string(i), "City" + std::to_string(i))));
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;
  auto ti = read_table(dir.file("ti"));
  ASSERT_EQ(ti.size(), 12u);
  for (int i = 1; i <= 12; ++i) {
    auto& r = ti[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(r["nr"], "n" + std::to_string(i));
    EXPECT_EQ(r["patnr"], std::to_string(1000000 + i) + "</B>");
    EXPECT_EQ(r["applnr"], "S" + std::to_string(i));
    EXPECT_EQ(r["city"], "City" + std::to_string(i));
  }
}

TEST(RecordSections, HeaderVariants) {
  struct Case {
    std::vector<std::string> lines;
    std::string patnr, date, year;
  };
  // The number line is kept from its fifth character on, so with " <B>" before the digits the cut
  // starts at the first digit. The year is the number after the first "," of the date line, or
  // zero when no number follows that ",".
  const std::vector<Case> cases = {
      // without the leading blank the cut starts at the second digit
      {{"<HR>", "", "", "<B>1234567</B>", "Jan 1, 1999"}, "234567</B>", "Jan 1, 1999", "1999"},
      // a number line holding "," is its own date line
      {{"<HR>", "", "", " <B>6,123,456</B>, 2003"}, "6,123,456</B>,", " <B>6,123,456</B>, 2003", " 123"},
      // no number after the first ","
      {{"<HR>", "", "", "x", "May 2, <B>2000</B>"}, "", "May 2, <B>2000</B>", "   0"},
      {{"<HR>", "", "", "x", "   March 5, 2002</B>"}, "", "   March 5, 2002</B>", "2002"},
      // no "," anywhere after the number line
      {{"<HR>", "", "", " <B>77</B>", "no comma"}, "77</B>", "", "   0"},
  };
  for (const auto& c : cases) {
    // A fresh folder for each case keeps each run to one page and one record.
    TempDir dir;
    dir.write("p1.htm", page_of(c.lines));
    auto run = run_program(dir, "n\r\r");
    ASSERT_EQ(run.status, 0) << run.output;
    auto ti = read_table(dir.file("ti"));
    ASSERT_EQ(ti.size(), 1u);
    // The fourth line, the number line, names the failing case.
    EXPECT_EQ(ti[0]["patnr"], c.patnr) << c.lines[3];
    EXPECT_EQ(ti[0]["date"], c.date) << c.lines[3];
    EXPECT_EQ(ti[0]["year"], c.year) << c.lines[3];
  }
}

TEST(RecordSections, TitleAndAbstractJoining) {
  TempDir dir;
  // The title starts with the text after the first ">" of its "<font" line. The first abstract
  // line keeps everything after its first three characters, blanks included, while later lines are
  // trimmed and joined with one blank.
  dir.write("p1.htm", page_of({
                          "<HR>", "", "", "<B>1</B>", "May 1, 2001",
                          "<font size=+1>One</font> two",  // "</font>" here does not end the title
                          "three <b>kept</b>",
                          "</font>",
                          "<B>Abstract</B>",
                          "<P> First </P> line",  // nor does "</P>" on the first abstract line
                          "second",
                          "</P>",
                      }));
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;
  auto ti = read_table(dir.file("ti"));
  ASSERT_EQ(ti.size(), 1u);
  EXPECT_EQ(ti[0]["ti"], "One</font> two three <b>kept</b>");
  EXPECT_EQ(ti[0]["abs"], " First </P> line second");
}

TEST(RecordSections, AbstractOnTheLastLineAndTitleRunningToTheEnd) {
  TempDir dir;
  // With no "</font>" line the title runs to the page's end and takes the "<B>Abstract" line as
  // its last text, so the abstract stays empty.
  dir.write("p1.htm", page_of({"<HR>", "", "", "<B>1</B>", "May 1, 2001", "<font>Open", "ended", "<B>Abstract"}));
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;
  auto ti = read_table(dir.file("ti"));
  EXPECT_EQ(ti[0]["ti"], "Open ended Abstract");
  EXPECT_EQ(ti[0]["abs"], "");
}

TEST(RecordSections, FirstAbstractLandsAtBlockOneOfTheMemoFile) {
  TempDir dir;
  // 600 characters need more than one 512-byte block of the memo file.
  std::string text(600, 'a');
  dir.write("p1.htm", page_of({">Abstract", "<P>" + text, "</P>"}));
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;
  std::string dbt = dir.read("ti.dbt");
  // Block 0 is the header and the text starts at block 1, byte 512. Its 600 characters plus the
  // 0x1a end byte give 512 + 600 + 1 = 1113 bytes.
  ASSERT_EQ(dbt.size(), 1113u);
  // The text fills part of blocks 1 and 2, so the next free block, stored little-endian in the
  // first four bytes, is 3.
  EXPECT_EQ(dbt.substr(0, 4), std::string("\x03\0\0\0", 4));  // next free block
  EXPECT_EQ(dbt.substr(512, 600), text);
  EXPECT_EQ(dbt[1112], '\x1a');
  std::string dbf = dir.read("ti.dbf");
  // Bytes 8 and 9 of the table hold its header length, little-endian, so the search starts at the
  // records.
  std::size_t header = static_cast<unsigned char>(dbf[8]) | static_cast<unsigned char>(dbf[9]) << 8;
  // the memo field holds the block number right-aligned in its 10 characters
  EXPECT_NE(dbf.find("         1", header), std::string::npos);
}

TEST(RecordSections, AddressLinesPastTheEndOfThePage) {
  TempDir dir;
  // The address is the second line after the marker and the city the fourth. The fifth to seventh
  // lines, for zip and country, lie past the page's end.
  dir.write("p1.htm", page_of({"Correspondence Address:", "", "<b>Doe</b> & Co", "", "Delft"}));
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;
  auto ti = read_table(dir.file("ti"));
  EXPECT_EQ(ti[0]["address"], "& Co");  // text after the last ">", whatever the tag's case
  EXPECT_EQ(ti[0]["city"], "Delft");
  EXPECT_EQ(ti[0]["zip"], "");
  EXPECT_EQ(ti[0]["country"], "");
}

TEST(RecordSections, SerialNumberTooWideIsThePlatformsError) {
  std::vector<std::string> page = {"Serial No.:", "", "<B>09/123,456789</B></TD></TR>", "Filed:", "",
                                   "<b>September 12, 2001</b>"};
  TempDir dir;
  dir.write("p1.htm", page_of(page));
  // Ignore for both values: each is stored cut to its field
  auto run = run_program(dir, "n\rii\r");
  ASSERT_EQ(run.status, 0) << run.output;
  auto ti = read_table(dir.file("ti"));
  // Each "i" answered Ignore for one too-wide value. The serial "09/123,456789" is cut to its
  // field's 10 characters, and the filing date, whose lowercase "<b>" is not removed, to 18.
  EXPECT_EQ(ti[0]["applnr"], "09/123,456");
  EXPECT_EQ(ti[0]["filed"], "<b>September 12, 2");

  TempDir quit;
  quit.write("p1.htm", page_of(page));
  // "q" answers Quit at the first too-wide value and ends the run with status 1.
  run = run_program(quit, "n\rq");
  EXPECT_EQ(run.status, 1) << run.output;
  // what was written before Quit is in the table, closed properly
  auto kept = read_table(quit.file("ti"));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["nr"], "n1");
}

TEST(RecordSections, AYearBeyondTheRangeOfANumberIsTooWideForItsField) {
  TempDir dir;
  // "1e999" is a number beyond the range the year can hold, and the platform reports it as too
  // wide for the YEAR field.
  dir.write("p1.htm", page_of({"<HR>", "", "", " <B>1</B>", "May 1, 1e999"}));
  auto run = run_program(dir, "n\ri\r");  // Ignore leaves the year blank
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("value too wide for its field: ti.dbf, field YEAR"), std::string::npos) << run.output;
  auto ti = read_table(dir.file("ti"));
  ASSERT_EQ(ti.size(), 1u);
  // Ignored, the year stays blank, unlike the "   0" of a page without a date.
  EXPECT_EQ(ti[0]["year"], "");
}

TEST(RecordSections, LongLinesAreCutAndANulLosesTheRestOfItsBlock) {
  TempDir dir;
  // 8000 characters are far more than the 254 that the title field keeps.
  std::string long_title(8000, 'x');
  // The abstract lines are appended raw, with a NUL byte after "kept". The length 18 given to the
  // string constructor keeps the NUL and the text after it inside the string.
  std::string page = page_of({"<HR>", "", "", "<B>1</B>", "May 1, 2001", "<font>" + long_title, "</font>",
                              ">Abstract"}) +
                     std::string("<P>kept\0lost\n</P>\n", 18);
  dir.write("p1.htm", page);
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;
  auto ti = read_table(dir.file("ti"));
  // The title is cut to its first 254 characters.
  EXPECT_EQ(ti[0]["ti"], long_title.substr(0, 254));
  // the conversion's replacement sees the block only up to the NUL: the rest of the page is lost
  EXPECT_EQ(ti[0]["abs"], "kept");
}

}  // namespace
