// The bytes of the tables made from the structure table.
#include "extract/tables.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "tests/support/errors.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/table_layout.h"

namespace {

using patmap::testing::Descriptor;
using patmap::testing::expect_layout;

using patmap::platform::Table;
using patmap::platform::Workspace;

// Runs a test body on a fresh folder in memory: the tables are made in it.
class InScratchFolder : public ::testing::Test {
 protected:
  // Files live in memory, so each test reads back exactly the bytes that were written.
  patmap::testing::MemoryFileSystem files_;
  std::string read(const std::string& name) const { return files_.read(name); }
};

TEST_F(InScratchFolder, RecordTablesAreMadeAsLaidOut) {
  // leftovers of an earlier run: only the .dbf files are erased, yet memo files are new
  files_.write("ti.dbt", std::string(2000, 'x'));
  files_.write("litref.dbt", std::string(700, 'x'));
  patmap::testing::FailingErrors errors;
  {
    // The workspace lives in its own block, and every area is closed before any file is read back.
    Workspace tables(errors, files_);
    patmap::extract::create_record_tables(tables);
    // Names in area order, matching the Area enum from kData = 1 to kIntclass = 8.
    const char* names[] = {"data", "ti", "patref", "litref", "inv", "ass", "usclass", "intclass"};
    for (int area = 1; area <= 8; ++area) {
      EXPECT_TRUE(tables.area(area).is_open());
      EXPECT_EQ(tables.area(area).name(), names[area - 1]);
      EXPECT_EQ(tables.area(area).record_count(), 0);
    }
    tables.close_all();
  }
  // Record sizes are the field widths plus one leading byte: the line field's 7690, stored as 10
  // and 30, gives 7691, and ti's fields sum to 763, giving 764. The second argument is true just
  // for the tables with a memo field.
  expect_layout(read("data.dbf"), false, {{"LINE", 'C', 10, 30}}, 7691);
  expect_layout(read("ti.dbf"), true,
                {{"NR", 'C', 10, 0},
                 {"PATNR", 'C', 15, 0},
                 {"TI", 'C', 254, 0},
                 {"YEAR", 'N', 4, 0},
                 {"DATE", 'C', 40, 0},
                 {"ABS", 'M', 10, 0},
                 {"APPLNR", 'C', 10, 0},
                 {"FILED", 'C', 18, 0},
                 {"TC", 'N', 2, 0},
                 {"NRINV", 'N', 3, 0},
                 {"NRASS", 'N', 3, 0},
                 {"ADDRESS", 'C', 254, 0},
                 {"CITY", 'C', 60, 0},
                 {"ZIP", 'C', 20, 0},
                 {"COUNTRY", 'C', 60, 0}},
                764);
  expect_layout(read("litref.dbf"), true,
                {{"NR", 'C', 10, 0}, {"REF", 'C', 254, 0}, {"FULLREF", 'M', 10, 0}, {"REFNR", 'N', 10, 0}}, 285);
  expect_layout(read("patref.dbf"), false,
                {{"NR", 'C', 10, 0},
                 {"PATNR", 'C', 20, 0},
                 {"DATE", 'C', 30, 0},
                 {"NAME", 'C', 50, 0},
                 {"US", 'C', 1, 0},
                 {"REFNR", 'N', 10, 0}},
                122);
  expect_layout(read("ass.dbf"), false,
                {{"NR", 'C', 10, 0},
                 {"ASS", 'C', 160, 0},
                 {"ASSNR", 'N', 3, 0},
                 {"CITY", 'C', 60, 0},
                 {"STATE", 'C', 2, 0},
                 {"COUNTRY", 'C', 2, 0}},
                238);
  expect_layout(read("intclass.dbf"), false, {{"NR", 'C', 10, 0}, {"INTCLASS", 'C', 60, 0}, {"CLASSNR", 'N', 3, 0}},
                74);
  // The leftovers are replaced, not extended: each memo file is now just the four bytes 01 00 00
  // 00.
  EXPECT_EQ(read("ti.dbt"), std::string("\x01\0\0\0", 4));
  EXPECT_EQ(read("litref.dbt"), std::string("\x01\0\0\0", 4));
  // A table without a memo field gets no .dbt file.
  EXPECT_FALSE(files_.exists("inv.dbt"));

  // the structure table keeps the rows of the last table made
  std::string temp = read("temp.dbf");
  // Three rows of 19 bytes each: one leading byte plus the widths 10, 1, 3 and 4.
  expect_layout(
      temp, false,
      {{"FIELD_NAME", 'C', 10, 0}, {"FIELD_TYPE", 'C', 1, 0}, {"FIELD_LEN", 'N', 3, 0}, {"FIELD_DEC", 'N', 4, 0}}, 19,
      3);
  // A 32-byte file header, four 32-byte field descriptors and one terminating byte make 161.
  std::size_t header = 32 * 5 + 1;
  // Each row starts with a blank byte, the length is right-aligned in three characters, and the
  // decimals stay blank because the rows give none.
  EXPECT_EQ(temp.substr(header, 3 * 19),
            " nr        c 10    "
            " intclass  c 60    "
            " classnr   n  3    ");
}

}  // namespace
