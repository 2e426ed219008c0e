/*
 * Runs the inventor and assignee location forms over a table of cases and checks the city, state
 * and country that come out. Each case is run twice, bare and with its lines padded to kLineWidth,
 * to show that the blank fill never changes a result. Further tests cover a comma-less city that
 * keeps the fill, normalisation that touches only the city, and the cut to the stored field
 * widths.
 */
#include "extract/location.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"

namespace patmap::extract {
namespace {

using platform::rtrim;

// Selects the entry point a case goes through; an inventor case uses only `line`.
enum class Form { kInventor, kAssignee };

// One row of the case table. `what` names the row in failure output; state and country are
// compared as they are, and the city after a right trim.
struct Case {
  const char* what;
  Form form;
  std::string line;        // inventor line, or the assignee's city line
  std::string state_line;  // assignee only
  std::string city;        // expected working texts; the city without trailing blanks
  std::string state;
  std::string country;
};

// Sends a case to inventor_location, or to assignee_location with both of its lines.
Location run(const Case& c) {
  return c.form == Form::kInventor ? inventor_location(c.line) : assignee_location(c.line, c.state_line);
}

// std::string::resize pads and cuts, so the result is always kLineWidth bytes, as the line table
// holds a line.
std::string padded(std::string line) {
  line.resize(kLineWidth, ' ');
  return line;
}

// For "(Berlin, " + kDE the state text is "<B><I>DE</I></B>", which holds "<B>". The country is
// then the text before "</I>", "<B><I>DE", taken from position 7, just past "<I>": "DE".
const std::string kDE = "<B><I>DE</I></B>)";
const std::string kNL = "<B><I>NL</I></B>)";

// The same suffix for any code, so one city can be tried under several countries.
std::string abroad(const std::string& code) { return "<B><I>" + code + "</I></B>)"; }

// Built once on first use and shared by the table-driven tests.
const std::vector<Case>& cases() {
  // Traces: under KR "12345 Suwon-Si" stays "12345 suwon-si", because the Korean rule holds first
  // and ends the rules; under JP the five-digit rule drops the first 6 characters. "2500 AA
  // 's-Gravenhage" loses its Dutch post code and so never reaches The Hague rule. In the no-comma
  // case the state is read from position 2 of "Springfield)", which gives "pringfield".
  static const std::vector<Case> table = {
      // Inventor form, well formed.
      {"us location", Form::kInventor, " <B>Doe; Jane</B> (Springfield, IL)", "", "Springfield", "IL", "US"},
      {"abroad", Form::kInventor, " <B>Roth; Ina</B> (Berlin, " + kDE, "", "Berlin", "", "DE"},
      {"capitalised", Form::kInventor, "<B>A</B> (NEW YORK, NY)", "", "New york", "NY", "US"},
      {"lower first letter", Form::kInventor, "<B>A</B> (de Bilt, " + kNL, "", "De bilt", "", "NL"},
      {"only the first inventor of a line", Form::kInventor, " <B>A</B> (Austin, TX)<B>, B</B> (Boston, MA)", "",
       "Austin", "TX", "US"},

      // Den Haag, The Haag and 's-Gravenhage in the Netherlands are The Hague,
      // and what capitalisation does to that.
      {"'s-Gravenhage NL", Form::kInventor, "<B>A</B> ('s-Gravenhage, " + kNL, "", "The Hague", "", "NL"},
      {"'s-Gravenhage DE", Form::kInventor, "<B>A</B> ('s-Gravenhage, " + kDE, "", "'s-gravenhage", "", "DE"},
      {"Den Haag NL", Form::kInventor, "<B>A</B> (Den Haag, " + kNL, "", "The Hague", "", "NL"},
      {"Den Haag BE", Form::kInventor, "<B>A</B> (Den Haag, " + abroad("BE"), "", "Den haag", "", "BE"},
      {"The Haag NL", Form::kInventor, "<B>A</B> (The Haag, " + kNL, "", "The Hague", "", "NL"},
      {"prefix test on the country", Form::kInventor, "<B>A</B> (Den Haag, " + abroad("NLD"), "", "The Hague", "",
       "NLD"},
      {"a shorter country never begins with NL", Form::kInventor, "<B>A</B> (Den Haag, " + abroad("N"), "", "Den haag",
       "", "N"},
      {"NL as a US state counts", Form::kInventor, "<B>A</B> (Den Haag, NL)", "", "The Hague", "NL", "US"},

      // In the Netherlands 's-Hertogenbosch is Den bosch, and 's-Gravenzande is
      // Gravenzande.
      {"'s-Hertogenbosch NL", Form::kInventor, "<B>A</B> ('s-Hertogenbosch, " + kNL, "", "Den bosch", "", "NL"},
      {"'s-Hertogenbosch BE", Form::kInventor, "<B>A</B> ('s-Hertogenbosch, " + abroad("BE"), "", "'s-hertogenbosch",
       "", "BE"},
      {"Hertogenbosch first NL", Form::kInventor, "<B>A</B> (Hertogenbosch, " + kNL, "", "Den bosch", "", "NL"},
      {"'s-Gravenzande NL", Form::kInventor, "<B>A</B> ('s-Gravenzande, " + kNL, "", "Gravenzande", "", "NL"},
      {"'s-Gravenzande DE", Form::kInventor, "<B>A</B> ('s-Gravenzande, " + kDE, "", "'s-gravenzande", "", "DE"},

      // Gottingen in Germany is Goettingen.
      {"Gottingen DE", Form::kInventor, "<B>A</B> (Gottingen, " + kDE, "", "Goettingen", "", "DE"},
      {"Gottingen AT", Form::kInventor, "<B>A</B> (Gottingen, " + abroad("AT"), "", "Gottingen", "", "AT"},
      {"Bovenden Gottingen DE", Form::kInventor, "<B>A</B> (Bovenden Gottingen, " + kDE, "", "Bovenden gottingen", "",
       "DE"},
      {"post code lowers Gottingen before the Goettingen rule", Form::kInventor, "<B>A</B> (37073 Gottingen, " + kDE,
       "", "gottingen", "", "DE"},
      {"character reference kept", Form::kInventor, "<B>A</B> (G&ouml;ttingen, " + kDE, "", "G&ouml;ttingen", "", "DE"},

      // Post codes: five digits and a blank anywhere; four digits, a blank, two
      // letters and a blank in the Netherlands.
      {"12345 Berlin DE", Form::kInventor, "<B>A</B> (12345 Berlin, " + kDE, "", "berlin", "", "DE"},
      {"12345 Berlin any country", Form::kInventor, "<B>A</B> (12345 Berlin, NY)", "", "berlin", "NY", "US"},
      {"12ab3 reads as 12", Form::kInventor, "<B>A</B> (12ab3 Town, " + abroad("FR"), "", "town", "", "FR"},
      {"five characters, no sixth", Form::kInventor, "<B>A</B> (12345, " + kDE, "", "12345", "", "DE"},
      {"1234 AB Amsterdam NL", Form::kInventor, "<B>A</B> (1234 AB Amsterdam, " + kNL, "", "amsterdam", "", "NL"},
      {"1234 AB Amsterdam BE", Form::kInventor, "<B>A</B> (1234 AB Amsterdam, " + abroad("BE"), "", "1234 ab amsterdam",
       "", "BE"},
      {"1234 AB Amsterdam, state NL", Form::kInventor, "<B>A</B> (1234 AB Amsterdam, NL)", "", "amsterdam", "NL", "US"},
      {"0000 AB Delft", Form::kInventor, "<B>A</B> (0000 AB Delft, " + kNL, "", "0000 ab delft", "", "NL"},
      {"seven characters, no eighth", Form::kInventor, "<B>A</B> (1234 AB, " + kNL, "", "1234 ab", "", "NL"},
      {"the post code goes before The Hague is looked for", Form::kInventor, "<B>A</B> (2500 AA 's-Gravenhage, " + kNL,
       "", "'s-gravenhage", "", "NL"},

      // A Korean city with a dash stops before the post-code rules.
      {"Suwon-Si KR", Form::kInventor, "<B>A</B> (Suwon-Si, " + abroad("KR"), "", "Suwon-si", "", "KR"},
      {"Suwon-Si JP", Form::kInventor, "<B>A</B> (Suwon-Si, " + abroad("JP"), "", "Suwon-si", "", "JP"},
      {"12345 Suwon-Si KR", Form::kInventor, "<B>A</B> (12345 Suwon-Si, " + abroad("KR"), "", "12345 suwon-si", "",
       "KR"},
      {"12345 Suwon-Si JP", Form::kInventor, "<B>A</B> (12345 Suwon-Si, " + abroad("JP"), "", "suwon-si", "", "JP"},
      {"KR as a state counts", Form::kInventor, "<B>A</B> (12345 Suwon-Si, KR)", "", "12345 suwon-si", "KR", "US"},

      // Malformed inventor locations.
      {"no (", Form::kInventor, " <B>Doe; Jane</B> Springfield, IL", "", "<b>doe; jane</b> springfield", "", "US"},
      {"no blank after the comma", Form::kInventor, "<B>A</B> (Springfield,IL)", "", "Springfield", "L", "US"},
      {"no )", Form::kInventor, "<B>A</B> (Springfield, IL", "", "Springfield", "", "US"},
      {"no comma: state from position 2", Form::kInventor, "<B>A</B> (Springfield)", "", "Springfield)", "pringfield",
       "US"},
      {"bold without italics", Form::kInventor, "<B>A</B> (Berlin, <B>DE</B>)", "", "Berlin", "", ""},
      {"<B>DE</I>", Form::kInventor, "<B>A</B> (Berlin, <B>DE</I>)", "", "Berlin", "", ">DE"},
      {"state longer than 2", Form::kInventor, "<B>A</B> (Chicago, Ill.)", "", "Chicago", "Ill.", "US"},
      {"empty line (end of page)", Form::kInventor, "", "", "", "", "US"},
      // The blank fill of the line reaches the city when the line holds no
      // comma after "(": position 6 is then a blank, and the five-digit post
      // code rule holds.
      {"fill after 12345 meets the five-digit post code rule", Form::kInventor, "<B>A</B> (12345", "", "", "", "US"},
      {"fill after 12 meets the five-digit post code rule", Form::kInventor, "12", "", "", "", "US"},

      // Assignee form.
      {"assignee us", Form::kAssignee, "  Springfield  ", "  IL ", "Springfield", "IL", "US"},
      {"assignee city line with comma", Form::kAssignee, "Springfield, IL", "OH", "Springfield", "OH", "US"},
      {"assignee tags removed", Form::kAssignee, "<B>Springfield</B><BR>", "<B>IL</B><BR>", "Springfield", "IL", "US"},
      {"assignee (<I>JP</I>)", Form::kAssignee, "Tokyo", "(<I>JP</I>)", "Tokyo", "", "(JP)"},
      {"assignee <B><I>JP</I></B>", Form::kAssignee, "Tokyo", "<B><I>JP</I></B>", "Tokyo", "", "JP"},
      {"assignee country after the last >", Form::kAssignee, "Tokyo", "<TD><I>JP</I>", "Tokyo", "", "JP"},
      {"assignee country ending in a tag", Form::kAssignee, "Tokyo", "<I>JP</I></TD>", "Tokyo", "", ""},
      {"assignee bold country is a state", Form::kAssignee, "Tokyo", "<B>JP</B>", "Tokyo", "JP", "US"},
      {"assignee post code", Form::kAssignee, "<B>80333 Munich</B>", "<I>DE</I>", "munich", "", "DE"},
      {"assignee Dutch rules", Form::kAssignee, "'s-Hertogenbosch", "<I>NL</I>", "Den bosch", "", "NL"},
      {"assignee Korean city", Form::kAssignee, "Suwon-Si, Gyeonggi-Do", "<B><I>KR</I></B>", "Suwon-si", "", "KR"},
      {"assignee past the last line", Form::kAssignee, "", "", "", "", "US"},
  };
  return table;
}

// EXPECT_EQ lets the loop go on past a failing case, so one run reports every failing case by its
// `what`.
TEST(Location, CityStateAndCountryOfEveryCase) {
  for (const Case& c : cases()) {
    Location loc = run(c);
    // The city is right-trimmed because an inventor city with no comma keeps the line's blank fill
    // up to the field's end.
    EXPECT_EQ(rtrim(loc.city), c.city) << c.what;
    EXPECT_EQ(loc.state, c.state) << c.what;
    EXPECT_EQ(loc.country, c.country) << c.what;
  }
}

// Lines come from the line table blank-filled to the field width; a caller
// that hands them over without the fill must get the very same texts.
TEST(Location, LinesWithAndWithoutTheirBlankFillGiveTheSameResult) {
  // as_read pads the inventor line anyway, and each assignee line is trimmed. So the padded and
  // bare results must match byte for byte, the untrimmed city included.
  for (const Case& c : cases()) {
    Location bare = run(c);
    Location full = c.form == Form::kInventor ? inventor_location(padded(c.line))
                                              : assignee_location(padded(c.line), padded(c.state_line));
    EXPECT_EQ(bare.city, full.city) << c.what;
    EXPECT_EQ(bare.state, full.state) << c.what;
    EXPECT_EQ(bare.country, full.country) << c.what;
  }
}

TEST(Location, FillIsPartOfTheCityWhenNoCommaFollows) {
  // Without a comma the city runs to the end of the field.
  Location loc = inventor_location("<B>A</B> (Springfield");
  // "(" is at position 10, so the city starts at position 11 and keeps the remaining 7690 - 10 =
  // 7680 bytes of the field.
  EXPECT_EQ(loc.city.size(), kLineWidth - 10);
  EXPECT_EQ(rtrim(loc.city), "Springfield");
  // A line longer than the field is read as cut to it.
  Location cut = inventor_location(std::string(kLineWidth, 'x') + "(Berlin, " + kDE);
  // The 7690 x's fill the whole field, so "(" and the country are cut off. With no "(" the city is
  // the whole line, capitalised to "X" and 7689 x's, and the country falls back to "US".
  EXPECT_EQ(cut.country, "US");
  EXPECT_EQ(cut.city, "X" + std::string(kLineWidth - 1, 'x'));
}

// An empty city stays empty through normalise_city, and cutting empty texts to the field widths
// keeps them empty.
TEST(Location, EmptyLocationStaysEmpty) {
  Location loc = empty_location();
  EXPECT_EQ(loc.city, "");
  EXPECT_EQ(loc.state, "");
  EXPECT_EQ(loc.country, "");
  Location s = stored(loc);
  EXPECT_EQ(s.city, "");
  EXPECT_EQ(s.state, "");
  EXPECT_EQ(s.country, "");
}

TEST(Location, NormalisationChangesTheCityOnly) {
  // The city is cut at its comma to "  1234 AB Amsterdam", left-trimmed, and capitalised to "1234
  // ab amsterdam". The state "NL " begins with NL, so the Dutch post code rule drops the first
  // eight characters.
  Location loc{"  1234 AB Amsterdam, Noord-Holland", "NL ", "XX"};
  normalise_city(loc);
  EXPECT_EQ(loc.city, "amsterdam");
  EXPECT_EQ(loc.state, "NL ");
  EXPECT_EQ(loc.country, "XX");
}

TEST(Location, StoredIsCutToTheFieldWidths) {
  // These expectations imply a width of 2 for both state and country: "Ill." is stored as "Il" and
  // "(JP)" as "(J".
  Location ill = stored(inventor_location("<B>A</B> (Chicago, Ill.)"));
  EXPECT_EQ(ill.state, "Il");
  EXPECT_EQ(ill.country, "US");
  EXPECT_EQ(stored(assignee_location("Tokyo", "(<I>JP</I>)")).country, "(J");
  EXPECT_EQ(stored(inventor_location("<B>A</B> (Berlin, <B>DE</I>)")).country, ">D");

  // A city of 70 letters is capitalised and then cut to 60, the city width the expected text
  // implies; "FRA" is cut to "FR".
  std::string long_city(70, 'a');
  Location l = stored(inventor_location("<B>A</B> (" + long_city + ", " + abroad("FRA")));
  EXPECT_EQ(l.city, "A" + std::string(59, 'a'));
  EXPECT_EQ(l.country, "FR");

  // The blank fill of a comma-less city is cut with it.
  Location fill = stored(inventor_location("<B>A</B> (Springfield"));
  // The comma-less "Springfield" and its fill are cut to 60 bytes, leaving 49 blanks.
  EXPECT_EQ(fill.city, "Springfield" + std::string(49, ' '));
}

}  // namespace
}  // namespace patmap::extract
