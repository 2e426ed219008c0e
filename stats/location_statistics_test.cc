// The location statistics on record tables written by hand, for the rows a
// page can never give: inventor counts of 0 or blank, an inventor row whose
// page has no patent record, and states abroad that differ.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/console.h"
#include "platform/env.h"
#include "platform/workspace.h"
#include "stats/phases.h"
#include "tests/support/errors.h"
#include "tests/support/table_layout.h"
#include "tests/support/temp_dir.h"

namespace {

namespace p = patmap::platform;

class LocationStatistics : public ::testing::Test {
 protected:
  patmap::testing::CurrentTempDir scratch_;
};

struct Inventor {
  const char* nr;
  const char* city;
  const char* state;
  const char* country;
};

TEST_F(LocationStatistics, InventorCountsThatGiveNoFraction) {
  patmap::testing::FailingErrors errors;
  {
    p::Workspace tables(errors, p::FileSystem::posix());
    // Only the fields the phase reads, as the page extraction lays them out.
    p::Table::create(p::FileSystem::posix(), "ti", {{"nr", 'C', 10, 0}, {"patnr", 'C', 15, 0}, {"nrinv", 'N', 3, 0}},
                     errors);
    p::Table::create(p::FileSystem::posix(), "inv",
                     {{"nr", 'C', 10, 0},
                      {"inv", 'C', 160, 0},
                      {"invnr", 'N', 3, 0},
                      {"city", 'C', 60, 0},
                      {"state", 'C', 2, 0},
                      {"country", 'C', 2, 0}},
                     errors);
    tables.area(2).open("ti");
    tables.area(5).open("inv");
    p::Table& ti = tables.area(2);
    p::Table& inv = tables.area(5);
    // n3 leaves `nrinv` blank.
    const std::vector<std::pair<const char*, int>> patents = {{"n1", 2}, {"n2", 0}, {"n3", -1}, {"n4", 7}, {"n110", 2}};
    for (const auto& [nr, count] : patents) {
      ti.append_blank();
      ti.set_text("nr", nr);
      if (count >= 0) ti.set_number("nrinv", count);
    }
    ti.create_index("nr", "nr", false);
    std::vector<Inventor> inventors = {
        {"n1", "Oslo", "ZZ", "NO"},  // two inventors of one patent abroad, whatever their states
        {"n1", "Oslo", "", "NO"},    {"n2", "Oslo", "", "NO"},
        {"n3", "Oslo", "", "NO"},    {"n9", "Oslo", "", "NO"},  // no patent record: no fraction and no patent
        {"n2", "Dover", "DE", "US"},
    };
    for (int i = 0; i < 7; ++i) inventors.push_back({"n4", "Lima", "", "PE"});
    // Sought with its trailing blanks, the key n11 never reaches the record n110.
    inventors.push_back({"n11", "Quito", "", "EC"});
    for (const Inventor& person : inventors) {
      inv.append_blank();
      inv.set_text("nr", person.nr);
      inv.set_text("city", person.city);
      inv.set_text("state", person.state);
      inv.set_text("country", person.country);
    }
    tables.close_all();

    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    auto console = p::Console::make_headless(in, out);
    p::Shell shell(p::FileSystem::posix(), errors, nullptr);
    p::Notices notices;
    p::Env env{*console, errors, p::FileSystem::posix(), shell, notices};
    patmap::stats::patent_number_list(env, tables.area(1));
    patmap::stats::location_statistics(
        env, {.words = tables.area(1), .copy = tables.area(2), .patents = tables.area(3)}, "inv");
    console.reset();
    std::fclose(in);
    std::fclose(out);
  }

  p::Table words(errors, p::FileSystem::posix());
  words.open("words");
  std::vector<std::string> rows;
  for (; !words.eof(); words.skip())
    rows.push_back(std::string(words.text_view("word")) + "|" + words.text("patcount") + "|" + words.text("wordcount") +
                   "|" + words.text("fwordcount"));
  // Seven additions of 1/7, each stored at 5 decimals, come to 1.00002.
  EXPECT_EQ(rows,
            (std::vector<std::string>{"Dover DE, US|     1|     1|          ", "Lima, PE|     1|     7|   1.00002",
                                      "Oslo, NO|     3|     5|   1.00000", "Quito, EC|      |     1|          "}));

  p::Table temp2(errors, p::FileSystem::posix());
  temp2.open("temp2");
  std::vector<std::string> states;
  for (; !temp2.eof(); temp2.skip()) states.push_back(temp2.text("state"));
  std::vector<std::string> want(14, "  ");
  want[5] = "DE";
  EXPECT_EQ(states, want);

  // "words.dbf" as made from its structure rows, which "temp.dbf" keeps.
  patmap::testing::expect_layout(scratch_.read("words.dbf"), false,
                                 {{"WORD", 'C', 80, 0},
                                  {"VARNAME", 'C', 10, 0},
                                  {"PATCOUNT", 'N', 6, 0},
                                  {"WORDCOUNT", 'N', 6, 0},
                                  {"FWORDCOUNT", 'N', 10, 5}},
                                 113, 4);
  std::string temp = scratch_.read("temp.dbf");
  std::size_t header = 32 * 5 + 1;
  EXPECT_EQ(temp.substr(header, 5 * 19),
            " word      c 80    "
            " varname   c 10    "
            " patcount  n  6   0"
            " wordcount n  6   0"
            " fwordcountn 10   5");
  EXPECT_EQ(temp[header + 5 * 19], '\x1a');
}

}  // namespace
