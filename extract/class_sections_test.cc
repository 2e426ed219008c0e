// US and international classes: one row per ";"-separated part of the one line
// after the marker. A few lines in, rows out.
#include "extract/class_sections.h"

#include <gtest/gtest.h>

#include "extract/page_test_util.h"

namespace patmap::extract {
namespace {

using testing::PageSections;
using testing::Rows;  // "nr|class|classnr"

TEST_F(PageSections, ClassesSplitAndCleaned) {
  // One page per case; each page's rows carry its key.
  extract_all({
      // 1: the usual line; everything up to its first ">" goes
      {"<TR><TD>Current U.S. Class:</TD>", "<TD ALIGN=RIGHT><B>428/209</B>; 428/210;428/220</TD></TR>",
       "<TR><TD>International Class:</TD>", "<TD ALIGN=RIGHT><B>A01B 1/00</B>; C07D 201/00</TD></TR>"},
      // 2: no ";", and a line without any ">"
      {"Current U.S. Class:", "  428/1  ", "International Class:", "G06F 17/30"},
      // 3: a trailing ";" and ";;"
      {"Current U.S. Class:", ">1;;2;", "International Class:", ">A;"},
      // 4: a part ending in ">", lower-case tags, tags in front of a part
      {"Current U.S. Class:", "><b>428</b>/1<br>; <b>9</b>; <X><Y>7", "International Class:", "><i>H04L</i> 29/06"},
      // 5: "<I>" stays in the international classes only
      {"Current U.S. Class:", "><I>A01B 1/00</I>; C07D", "International Class:", "><I>A01B 1/00</I>; C07D"},
      // 6: "&nbsp" at the start of a part and inside one; the ";" after it splits
      {"International Class:", ">&nbsp;A01B&nbsp1/00; &nbspC07D"},
      // 7: only the US marker
      {"Current U.S. Class:", ">5"},
      // 8: the marker on the last line
      {"x", "International Class:"},
  });

  EXPECT_EQ(rows(tables_.usclass, {"nr", "usclass", "classnr"}),
            (Rows{"n1|428/209|  1", "n1|428/210|  2", "n1|428/220|  3",  //
                  "n2|428/1|  1",                                        //
                  "n3|1|  1", "n3||  2", "n3|2|  3", "n3||  4",          //
                  "n4||  1", "n4||  2", "n4|7|  3",   // lower-case tags stay, so "<b>9</b>" ends in ">"
                  "n5|A01B 1/00|  1", "n5|C07D|  2",  //
                  "n7|5|  1"}));
  EXPECT_EQ(rows(tables_.intclass, {"nr", "intclass", "classnr"}),
            (Rows{"n1|A01B 1/00|  1", "n1|C07D 201/00|  2",      //
                  "n2|G06F 17/30|  1",                           //
                  "n3|A|  1", "n3||  2",                         //
                  "n4|29/06|  1",                                //
                  "n5||  1", "n5|C07D|  2",                      //
                  "n6||  1", "n6|A01B 1/00|  2", "n6|C07D|  3",  //
                  "n8||  1"}));
}

TEST_F(PageSections, OverlongClassInAnInnerPartIsThePlatformsErrorAndTheLastIsCut) {
  const std::string long_class(70, 'c');
  extract(1, {"Current U.S. Class:", ">" + long_class + ";" + long_class,
              "International Class:", ">" + long_class + ";" + long_class});
  // one error per inner part; the last part is cut without one
  EXPECT_EQ(take_errors(), "value too wide for its field [usclass.dbf, record 1, field USCLASS: \"" +
                               long_class.substr(0, 60) +
                               "...\"]\n"
                               "value too wide for its field [intclass.dbf, record 1, field INTCLASS: \"" +
                               long_class.substr(0, 60) + "...\"]\n");
  const std::string cut = long_class.substr(0, 60);
  EXPECT_EQ(rows(tables_.usclass, {"nr", "usclass", "classnr"}), (Rows{"n1|" + cut + "|  1", "n1|" + cut + "|  2"}));
  EXPECT_EQ(rows(tables_.intclass, {"nr", "intclass", "classnr"}), (Rows{"n1|" + cut + "|  1", "n1|" + cut + "|  2"}));
}

}  // namespace
}  // namespace patmap::extract
