// The patent record of a page in "ti.dbf": a few lines in, the record out.
#include "extract/record_sections.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "extract/page_test_util.h"
#include "tests/support/complete_page.h"

namespace patmap::extract {
namespace {

using testing::PageSections;

using Fields = std::map<std::string, std::string>;  // field -> value without trailing blanks

// The record of a page in which no section is found.
Fields blank_record() {
  // Even with no "<HR>" the header step writes the year, so a page without sections shows a zero
  // right-aligned in the four-wide numeric field, while nrinv and nrass stay blank.
  Fields want{{"year", "   0"}, {"nrinv", ""}, {"nrass", ""}};
  // Every text field of the patent record is blank, padded to its width and compared after rtrim.
  for (const char* f : {"patnr", "date", "ti", "abs", "applnr", "filed", "address", "city", "zip", "country"})
    want[f] = "";
  return want;
}

// One page: `what` names it in failure messages, `lines` are its lines, and `want` lists only the
// fields checked, so fields left out may hold anything.
struct Case {
  const char* what;
  std::vector<std::string> lines;
  Fields want;
};

// All cases go into the same tables as pages 1, 2 and so on, so record i+1 belongs to case i, and
// a failing case is reported under its own `what` without stopping the others.
TEST_F(PageSections, PatentRecord) {
  // Worked example from the comma case: the number line already holds ",", so it is also the date
  // line, and the year is read after its first ",", where val of "123,456</B>, 2003" gives 123,
  // shown as " 123".
  const std::vector<Case> cases = {
      {"complete page",
       patmap::testing::complete_page("1234567", "09/123,456", "Springfield"),
       {{"patnr", "1234567</B>"},  // the cut starts one left of where the trimmed line puts it
        {"date", "<TD ALIGN=\"RIGHT\"><B>   March 5, 2002</B"},  // cut to the field
        {"year", "2002"},
        {"ti", "Widget with a better handle"},
        {"abs", "A widget is described. It has a handle."},
        {"address", "&amp; Jones LLP"},
        {"city", "Springfield"},
        {"zip", "IL 62701"},
        {"country", "US"},
        {"applnr", "09/123,456"},
        {"filed", "September 12, 2001"},
        {"nrinv", "  1"},
        {"nrass", "  1"}}},
      {"empty page", {}, blank_record()},
      {"no section marker", {"<html>", "nothing to see, here", "</html>"}, blank_record()},

      // The header: number, date text and year.
      {"without the leading blank the cut starts at the second digit",
       {"<HR>", "", "", "<B>1234567</B>", "Jan 1, 1999"},
       {{"patnr", "234567</B>"}, {"date", "Jan 1, 1999"}, {"year", "1999"}}},
      {"a number line holding \",\" is its own date line",
       {"<HR>", "", "", " <B>6,123,456</B>, 2003"},
       {{"patnr", "6,123,456</B>,"}, {"date", " <B>6,123,456</B>, 2003"}, {"year", " 123"}}},
      {"no number after the first \",\"",
       {"<HR>", "", "", "x", "May 2, <B>2000</B>"},
       {{"patnr", ""}, {"date", "May 2, <B>2000</B>"}, {"year", "   0"}}},
      {"the date line keeps its leading blanks",
       {"<HR>", "", "", "x", "   March 5, 2002</B>"},
       {{"patnr", ""}, {"date", "   March 5, 2002</B>"}, {"year", "2002"}}},
      {"no \",\" anywhere after the number line",
       {"<HR>", "", "", " <B>77</B>", "no comma"},
       {{"patnr", "77</B>"}, {"date", ""}, {"year", "   0"}}},

      // Title and abstract.
      {"a \"</font>\" on the first title line and a \"</P>\" on the first abstract line end nothing",
       {"<HR>", "", "", "<B>1</B>", "May 1, 2001", "<font size=+1>One</font> two", "three <b>kept</b>", "</font>",
        "<B>Abstract</B>", "<P> First </P> line", "second", "</P>"},
       {{"ti", "One</font> two three <b>kept</b>"}, {"abs", " First </P> line second"}}},
      {"the title runs to the end of the page, taking the abstract marker",
       {"<HR>", "", "", "<B>1</B>", "May 1, 2001", "<font>Open", "ended", "<B>Abstract"},
       {{"ti", "Open ended Abstract"}, {"abs", ""}}},
      {"a title longer than its field is cut",
       {"<HR>", "", "", "<B>1</B>", "May 1, 2001", "<font>" + std::string(8000, 'x'), "</font>"},
       {{"ti", std::string(254, 'x')}}},

      {"values longer than their fields are cut",
       {"<HR>", "", "", " <B>12345678901234567890</B>", "May 1, 2001", "Correspondence Address:", "",
        "<b>x</b>" + std::string(300, 'a'), "", std::string(70, 'c'), std::string(15, 'z'), std::string(15, 'y'),
        std::string(70, 'k')},
       {{"patnr", "123456789012345"},
        {"address", std::string(254, 'a')},
        {"city", std::string(60, 'c')},
        {"zip", std::string(15, 'z') + " yyyy"},
        {"country", std::string(60, 'k')}}},

      // The correspondence address.
      {"address lines past the end of the page",
       {"Correspondence Address:", "", "<b>Doe</b> & Co", "", "Delft"},
       {{"address", "& Co"},  // text after the last ">", whatever the tag's case
        {"city", "Delft"},
        {"zip", ""},
        {"country", ""}}},
  };
  // Page numbers start at 1, giving the keys "n1", "n2" and so on.
  for (std::size_t i = 0; i < cases.size(); ++i) extract(static_cast<int>(i) + 1, cases[i].lines);

  platform::Table& ti = tables_.ti;
  // A record is appended for every page, even one with no marker, so records and cases match one
  // to one.
  ASSERT_EQ(ti.record_count(), static_cast<std::int64_t>(cases.size()));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ti.go_to(static_cast<std::int64_t>(i) + 1);
    EXPECT_EQ(ti.text_view("nr"), "n" + std::to_string(i + 1)) << cases[i].what;
    // Character fields come back padded with blanks, so only trailing blanks are removed; leading
    // blanks, as in "   0" or "  1", are part of the expected value.
    for (const auto& [field, value] : cases[i].want)
      EXPECT_EQ(platform::rtrim(ti.text(field)), value) << cases[i].what << ", field " << field;
  }
}

// The serial number loses "<B>", "</B>", "</TD>" and "</TR>" and is still 13 characters for a
// 10-wide field; the filing date keeps its lowercase "<b>" tags and is 25 characters for 18.
TEST_F(PageSections, SerialNumberAndFilingDateTooWideAreThePlatformsError) {
  extract(1, {"Serial No.:", "", "<B>09/123,456789</B></TD></TR>", "Filed:", "", "<b>September 12, 2001</b>"});
  // Each error names table, record and field, and the ignored write stores the value cut to the
  // field's width, as the row below shows.
  EXPECT_EQ(take_errors(),
            "value too wide for its field [ti.dbf, record 1, field APPLNR: \"09/123,456789\"]\n"
            "value too wide for its field [ti.dbf, record 1, field FILED: \"<b>September 12, 2001</b>\"]\n");
  // after Ignore each is stored cut to its field
  EXPECT_EQ(rows(tables_.ti, {"nr", "applnr", "filed"}), (testing::Rows{"n1|09/123,456|<b>September 12, 2"}));
}

// The date line holds ",", so the year is read from " 1e999", which val gives as infinity, a value
// no four-wide numeric field can show.
TEST_F(PageSections, AYearBeyondTheRangeOfANumberIsTooWideForItsField) {
  extract(1, {"<HR>", "", "", " <B>1</B>", "May 1, 1e999"});
  EXPECT_EQ(take_errors(), "value too wide for its field [ti.dbf, record 1, field YEAR: inf]\n");
  EXPECT_EQ(rows(tables_.ti, {"nr", "year"}), (testing::Rows{"n1|"}));  // after Ignore the year is blank
}

}  // namespace
}  // namespace patmap::extract
