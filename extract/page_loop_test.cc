// The page loop on text copies in a folder in memory, with the tables it works on.
#include "extract/page_loop.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include "extract/tables.h"
#include "tests/support/errors.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/numbered.h"
#include "tests/support/tables.h"

namespace {

using patmap::platform::Table;
using patmap::platform::Workspace;
using patmap::testing::FailingErrors;
using patmap::testing::numbered;

class PageLoop : public ::testing::Test {
 protected:
  patmap::testing::MemoryFileSystem files_;
  void write(const std::string& name, const std::string& bytes) { files_.write(name, bytes); }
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
    Workspace tables(errors, files_);
    patmap::extract::create_record_tables(tables);
    patmap::extract::extract_pages(tables, errors, {1, 13, {}, {}});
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
  Table ti(errors, files_);
  ti.open("ti", {"nr"});
  EXPECT_EQ(keys_in_index_order(ti), order);
}

// The loop reads the copies the conversion wrote and no other file: from the
// start number up to the conversion's end, and not a copy it could not make.
TEST_F(PageLoop, ReadsTheCopiesTheConversionWroteAndNoOther) {
  for (int i : {7, 10}) write(numbered("p", i, ".txt"), "Serial No.:\r\n\r\nS\r\n");
  write("p8.txt", "");                                        // an empty text copy still gets its record
  write("p9.txt", "Serial No.:\r\n\r\nsomebody else's\r\n");  // a copy the conversion could not replace
  write("p11.txt", "Serial No.:\r\n\r\nstale\r\n");           // past the conversion's end
  FailingErrors errors;
  Workspace tables(errors, files_);
  patmap::extract::create_record_tables(tables);
  patmap::extract::ConvertedPages pages{7, 11, {{9, patmap::platform::Status::failure(EPERM)}}, {}};
  patmap::extract::extract_pages(tables, errors, pages);
  Table& ti = tables.area(2);
  ti.close_indexes();
  std::vector<std::string> rows;
  for (ti.go_top(); !ti.eof(); ti.skip(1))
    rows.push_back(std::string(ti.text_view("nr")) + " " + std::string(ti.text_view("applnr")));
  EXPECT_EQ(rows, (std::vector<std::string>{"n7 S", "n8 ", "n9 ", "n10 S"}));
}

// A stop inside a page (here: Ctrl-C while a question about its year is
// answered) ends it at once, and the line table does not take the page's
// lines when each would cost a record of its full width: 40,000 short lines
// would be 300 MB.
TEST_F(PageLoop, AStopInsideAPageEndsItAndWritesNoMoreThanThePage) {
  class StopAtTheQuestion : public patmap::platform::ErrorHandler {
   public:
    void report(const patmap::platform::Error&) override { patmap::platform::request_break(SIGINT); }
  };
  std::string copy = "<HR>\r\n\r\n\r\n <B>1</B>\r\nMay 1, 1e999\r\n";
  for (int i = 0; i < 40000; ++i) copy += "<br>x\r\n";
  write("p1.txt", copy);
  StopAtTheQuestion errors;
  {
    Workspace tables(errors, files_);
    patmap::extract::create_record_tables(tables);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_THROW(patmap::extract::extract_pages(tables, errors, {1, 2, {}, {}}), patmap::platform::RunEnded);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), 1.0);
    patmap::platform::request_break(0);
    tables.close_all();
  }
  EXPECT_LE(files_.read("data.dbf").size(), copy.size());
  EXPECT_EQ(patmap::testing::read_table(files_, "data").size(), 0u);
  EXPECT_EQ(patmap::testing::read_table(files_, "ti").size(), 1u);
}

}  // namespace
