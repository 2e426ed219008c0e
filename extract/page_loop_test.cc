// The page loop on text copies in a scratch folder, with the tables it works on.
#include "extract/page_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "extract/tables.h"
#include "tests/support/errors.h"
#include "tests/support/numbered.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using patmap::platform::FileSystem;
using patmap::platform::Table;
using patmap::platform::Workspace;
using patmap::testing::FailingErrors;
using patmap::testing::numbered;

class PageLoop : public ::testing::Test {
 protected:
  patmap::testing::CurrentTempDir scratch_;
  void write(const std::string& name, const std::string& bytes) const { scratch_.write(name, bytes); }
  static std::vector<std::string> keys_in_index_order(Table& ti) {
    std::vector<std::string> keys;
    for (ti.go_top(); !ti.eof(); ti.skip(1)) keys.emplace_back(ti.text_view("nr"));
    return keys;
  }
};

TEST_F(PageLoop, IndexOnThePageKeyOrdersKeysAsPaddedTexts) {
  for (int i = 1; i <= 12; ++i) write(numbered("p", i, ".txt"), numbered("Serial No.:\r\n\r\nS", i, "\r\n"));
  write("p14.txt", "never read\r\n");
  const std::vector<std::string> order = {"n1", "n10", "n11", "n12", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9"};
  FailingErrors errors;
  {
    Workspace tables(errors, FileSystem::posix());
    patmap::extract::create_record_tables(tables);
    patmap::extract::extract_pages(tables, errors, 1);
    EXPECT_EQ(tables.area(1).record_count(), 0);  // the line table is left empty
    Table& ti = tables.area(2);
    EXPECT_EQ(ti.record_count(), 12);
    EXPECT_EQ(keys_in_index_order(ti), order);
    for (int i = 1; i <= 12; ++i) {
      ASSERT_TRUE(ti.seek(numbered("n", i)));
      EXPECT_EQ(ti.text_view("applnr"), numbered("S", i));
    }
    tables.close_all();
  }
  // the index file left on disk reads back in the same order
  Table ti(errors, FileSystem::posix());
  ti.open("ti", {"nr"});
  EXPECT_EQ(keys_in_index_order(ti), order);
}

TEST_F(PageLoop, StartsAtTheStartNumberAndStopsAtTheFirstGap) {
  for (int i : {7, 10}) write(numbered("p", i, ".txt"), "x\r\n");
  write("p8.txt", "");  // an empty text copy still gets its record
  FailingErrors errors;
  Workspace tables(errors, FileSystem::posix());
  patmap::extract::create_record_tables(tables);
  EXPECT_EQ(patmap::extract::extract_pages(tables, errors, 7), 9);  // the first number without a text copy
  Table& ti = tables.area(2);
  ti.close_indexes();
  std::vector<std::string> keys;
  for (ti.go_top(); !ti.eof(); ti.skip(1)) keys.emplace_back(ti.text_view("nr"));
  EXPECT_EQ(keys, (std::vector<std::string>{"n7", "n8"}));
}

}  // namespace
