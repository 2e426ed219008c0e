// The inventor location statistics: the counts in "words.dbf", the location
// list "cit_inv.txt" with its echo "temp.txt", and what is left in
// "temp2.dbf" and its index "nr".
#include <gtest/gtest.h>

#include "platform/table.h"
#include "tests/support/errors.h"
#include "tests/support/numbered.h"
#include "tests/support/program.h"
#include "tests/support/tables.h"

namespace {

using patmap::testing::numbered;
using patmap::testing::page_of;
using patmap::testing::read_table;
using patmap::testing::run_program;
using patmap::testing::TempDir;

using Rows = std::vector<std::string>;

// A page with one inventor line per location, each written as the page puts
// it in parentheses: "Springfield, IL" in the United States, "Paris,
// <B><I>FR</I></B>" abroad. No location: a page without inventors.
std::string inventor_page(const Rows& locations) {
  Rows lines = {"Inventors:", ""};
  for (const auto& location : locations) lines.push_back("<B>Doe; John</B> (" + location + ")");
  return page_of(lines);
}

void write_pages(const TempDir& dir, const std::vector<Rows>& pages) {
  for (std::size_t i = 0; i < pages.size(); ++i)
    dir.write(numbered("p", static_cast<long long>(i) + 1, ".htm"), inventor_page(pages[i]));
}

std::string abroad(const std::string& city, const std::string& country) {
  return city + ", <B><I>" + country + "</I></B>";
}

// word|patcount|wordcount|fwordcount, as stored (leading blanks kept).
Rows words(const TempDir& dir) {
  Rows rows;
  for (auto& r : read_table(dir.file("words")))
    rows.push_back(r["word"] + "|" + r["varname"] + "|" + r["patcount"] + "|" + r["wordcount"] + "|" + r["fwordcount"]);
  return rows;
}

TEST(LocationStatistics, CountsAndLocationList) {
  TempDir dir;
  write_pages(dir, {
                       {abroad("Paris", "FR"), abroad("Paris", "FR"), abroad("Paris", "FR")},
                       {abroad("Oslo", "NO"), abroad("Bergen", "NO")},
                       {"Springfield, IL"},
                       {"Springfield, IL"},
                       {"Springfield, MA", abroad("Springfield", "AU")},
                       // Israel; a United States inventor without a state; a blank country
                       {abroad("Haifa", "IL"), "Austin, ", "Delft, <B>NL</B>"},
                       {},
                       {abroad("Paris", "FR"), "Paris, TX"},
                   });
  dir.write("cit_inv.txt", std::string(2000, 'z'));  // an earlier run's list
  dir.write("temp.txt", std::string(2000, 'z'));
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;

  // Key order: city, then state ("XX" for every location abroad), then country.
  EXPECT_EQ(words(dir), (Rows{
                            "Austin , US||     1|     1|   0.33333",
                            "Bergen, NO||     1|     1|   0.50000",
                            "Delft,||     1|     1|   0.33333",
                            "Haifa, IL||     1|     1|   0.33333",
                            "Oslo, NO||     1|     1|   0.50000",
                            "Paris TX, US||     1|     1|   0.50000",
                            "Paris, FR||     2|     4|   1.49999",
                            "Springfield IL, US||     2|     2|   2.00000",
                            "Springfield MA, US||     1|     1|   0.50000",
                            "Springfield, AU||     1|     1|   0.50000",
                        }));
  const std::string lines =
      "Austin , US\nBergen, NO\nDelft, \nHaifa, Israel\nOslo, NO\nParis TX, US\nParis, FR\n"
      "Springfield IL, US\nSpringfield MA, US\nSpringfield, AU\n";
  EXPECT_EQ(dir.read("temp.txt"), "\n" + lines);
  EXPECT_EQ(dir.read("cit_inv.txt"), lines);
  EXPECT_NE(run.output.find("\nHaifa, Israel\n"), std::string::npos) << run.output;

  // The copy ends as the inventor table is: outside the United States the
  // state is blank again, and United States records keep theirs.
  auto inv = read_table(dir.file("inv"));
  auto temp2 = read_table(dir.file("temp2"));
  ASSERT_EQ(inv.size(), 14u);
  EXPECT_EQ(temp2, inv);
}

TEST(LocationStatistics, IndexFilesLeftBehind) {
  TempDir dir;
  write_pages(dir, {{"Springfield, IL", abroad("Berlin", "DE")}, {abroad("Berlin", "DE")}});
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;

  // "nr" now indexes the copy on page, city, state and country.
  patmap::testing::RecordingErrors errors;
  {
    patmap::platform::Table temp2(errors, patmap::platform::FileSystem::posix());
    temp2.open(dir.file("temp2"), {dir.file("nr")});
    Rows order;
    for (temp2.go_top(); !temp2.eof(); temp2.skip())
      order.push_back(temp2.text("nr").substr(0, 2) + "|" + std::string(temp2.text_view("city")));
    EXPECT_EQ(order, (Rows{"n1|Berlin", "n1|Springfield", "n2|Berlin"}));
    patmap::platform::Table words(errors, patmap::platform::FileSystem::posix());
    words.open(dir.file("words"), {dir.file("word")});
    EXPECT_TRUE(words.seek("Springfield IL, US"));
    EXPECT_EQ(words.recno(), 2);
  }
  EXPECT_EQ(errors.messages(), "");
  // ... and fits "ti.dbf" no longer.
  patmap::platform::Table ti(errors, patmap::platform::FileSystem::posix());
  ti.open(dir.file("ti"), {dir.file("nr")});
  EXPECT_EQ(errors.seen.size(), 1u) << errors.messages();
  EXPECT_TRUE(dir.exists("city2.idx"));
}

TEST(LocationStatistics, NoInventors) {
  TempDir dir;
  write_pages(dir, {{}, {}});
  dir.write("cit_inv.txt", "earlier run\n");
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(words(dir).empty());
  EXPECT_EQ(dir.read("temp.txt"), "\n");
  EXPECT_TRUE(dir.exists("cit_inv.txt"));
  EXPECT_EQ(dir.read("cit_inv.txt"), "");
}

TEST(LocationStatistics, NoPageMeetsTheMissingIndexAndGoesOn) {
  TempDir dir;
  auto run = run_program(dir, "n\ri\r");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("nr.idx"), std::string::npos) << run.output;
  EXPECT_TRUE(words(dir).empty());
  EXPECT_EQ(dir.read("cit_inv.txt"), "");
  EXPECT_TRUE(read_table(dir.file("temp2")).empty());

  // Quit ends the run there.
  TempDir quit;
  run = run_program(quit, "n\rq");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(quit.read("cit_inv.txt"), "");  // the location list came before
}

TEST(LocationStatistics, HeadRulesOfTheLocationList) {
  struct Case {
    const char* what;
    std::vector<Rows> pages;
    std::string list;
  };
  const std::vector<Case> cases = {
      {"a one-letter city abroad loses the blank after its comma",
       {{abroad("X", "FR")}, {abroad("Yz", "DE")}},
       "X,FR\nYz, DE\n"},
      {"so does a two-letter city in the United States", {{"Ab, CA"}}, "AbCA, US\n"},
      {"a first location shorter than three characters loses its line end",
       {{", <B>DE</B>"}, {abroad("Zug", "CH")}},
       ",Zug, CH\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_pages(dir, c.pages);
    auto run = run_program(dir, "n\r\r");
    ASSERT_EQ(run.status, 0) << c.what << "\n" << run.output;
    EXPECT_EQ(dir.read("cit_inv.txt"), c.list) << c.what;
  }
}

TEST(LocationStatistics, PagesOneAndTenKeptApart) {
  TempDir dir;
  std::vector<Rows> pages(10);
  pages[9] = {abroad("Rome", "IT"), abroad("Rome", "IT")};  // page 1 has no inventor
  pages[1] = {abroad("Rome", "IT")};
  write_pages(dir, pages);
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(words(dir), (Rows{"Rome, IT||     2|     3|   2.00000"}));
}

}  // namespace
