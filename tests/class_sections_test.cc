// US and international classes: one row per ";"-separated part of the one
// line after the marker.
#include <gtest/gtest.h>

#include "tests/e2e_util.h"
#include "tests/table_reader.h"

namespace {

using patmap::testing::page_of;
using patmap::testing::read_table;
using patmap::testing::run_program;
using patmap::testing::TempDir;

using Rows = std::vector<std::string>;  // "nr|class|classnr"

Rows rows_of(const std::string& table, const std::string& field) {
  Rows rows;
  for (auto& r : read_table(table)) rows.push_back(r["nr"] + "|" + r[field] + "|" + r["classnr"]);
  return rows;
}

TEST(ClassSections, SplittingAndCleaning) {
  // One page per case; each page's rows carry its key.
  const std::vector<std::vector<std::string>> pages = {
      // 1: the usual line; everything up to its first ">" goes
      {"<TR><TD>Current U.S. Class:</TD>",
       "<TD ALIGN=RIGHT><B>428/209</B>; 428/210;428/220</TD></TR>",
       "<TR><TD>International Class:</TD>",
       "<TD ALIGN=RIGHT><B>A01B 1/00</B>; C07D 201/00</TD></TR>"},
      // 2: no ";", and a line without any ">"
      {"Current U.S. Class:", "  428/1  ", "International Class:", "G06F 17/30"},
      // 3: a trailing ";" and ";;"
      {"Current U.S. Class:", ">1;;2;", "International Class:", ">A;"},
      // 4: a part ending in ">", lower-case tags, tags in front of a part
      {"Current U.S. Class:", "><b>428</b>/1<br>; <b>9</b>; <X><Y>7", "International Class:",
       "><i>H04L</i> 29/06"},
      // 5: "<I>" stays in the international classes only
      {"Current U.S. Class:", "><I>A01B 1/00</I>; C07D", "International Class:", "><I>A01B 1/00</I>; C07D"},
      // 6: "&nbsp" at the start of a part and inside one; the ";" after it splits
      {"International Class:", ">&nbsp;A01B&nbsp1/00; &nbspC07D"},
      // 7: only the US marker
      {"Current U.S. Class:", ">5"},
      // 8: the marker on the last line
      {"x", "International Class:"},
  };
  TempDir dir;
  for (std::size_t i = 0; i < pages.size(); ++i) dir.write("p" + std::to_string(i + 1) + ".htm", page_of(pages[i]));
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;

  EXPECT_EQ(rows_of(dir.file("usclass"), "usclass"),
            (Rows{"n1|428/209|  1", "n1|428/210|  2", "n1|428/220|  3",  //
                  "n2|428/1|  1",                                        //
                  "n3|1|  1", "n3||  2", "n3|2|  3", "n3||  4",          //
                  "n4||  1", "n4||  2", "n4|7|  3",  // lower-case tags stay, so "<b>9</b>" ends in ">"
                  "n5|A01B 1/00|  1", "n5|C07D|  2",                     //
                  "n7|5|  1"}));
  EXPECT_EQ(rows_of(dir.file("intclass"), "intclass"),
            (Rows{"n1|A01B 1/00|  1", "n1|C07D 201/00|  2",  //
                  "n2|G06F 17/30|  1",                       //
                  "n3|A|  1", "n3||  2",                     //
                  "n4|29/06|  1",
                  "n5||  1", "n5|C07D|  2",                  //
                  "n6||  1", "n6|A01B 1/00|  2", "n6|C07D|  3",
                  "n8||  1"}));
}

TEST(ClassSections, OverlongClassInAnInnerPartIsThePlatformsError) {
  std::string long_class(70, 'c');
  TempDir dir;
  dir.write("p1.htm", page_of({"Current U.S. Class:", ">" + long_class + ";" + long_class}));
  auto run = run_program(dir, "n\ri\r");  // Ignore: stored cut
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(rows_of(dir.file("usclass"), "usclass"),
            (Rows{"n1|" + long_class.substr(0, 60) + "|  1", "n1|" + long_class.substr(0, 60) + "|  2"}));
  EXPECT_NE(run.output.find("USCLASS"), std::string::npos) << run.output;
}

}  // namespace
