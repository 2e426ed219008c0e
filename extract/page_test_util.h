// For the section tests: the record tables made in a file system in memory,
// pages of a few lines run through every section as the page loop runs them,
// and the rows read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "extract/lines.h"
#include "extract/page.h"
#include "extract/page_loop.h"
#include "extract/tables.h"
#include "platform/table.h"
#include "platform/text.h"
#include "tests/support/errors.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/numbered.h"

namespace patmap::extract::testing {

using Rows = std::vector<std::string>;

class PageSections : public ::testing::Test {
 protected:
  PageSections()
      : workspace_(errors_, files_), tables_{workspace_.area(kTi),      workspace_.area(kPatref),
                                             workspace_.area(kLitref),  workspace_.area(kInv),
                                             workspace_.area(kAss),     workspace_.area(kUsclass),
                                             workspace_.area(kIntclass)} {
    create_record_tables(workspace_);
  }
  // Every error must have been looked at (and taken) by the test.
  void TearDown() override { EXPECT_EQ(errors_.messages(), ""); }

  // Runs `lines` as page n<number>. An error is answered with Ignore.
  void extract(int number, std::vector<std::string> lines) {
    LineList list(std::move(lines));
    Page page(list, patmap::testing::numbered("n", number));
    extract_page(page, tables_);
  }
  // Runs each of `pages` in turn, as pages n1, n2, ...
  void extract_all(const std::vector<std::vector<std::string>>& pages) {
    for (std::size_t i = 0; i < pages.size(); ++i) extract(static_cast<int>(i) + 1, pages[i]);
  }

  // Every record of `table` in record order: the values of `fields` (memo
  // fields: their text) without trailing blanks, joined by "|".
  static Rows rows(platform::Table& table, const std::vector<std::string_view>& fields) {
    Rows out;
    for (std::int64_t r = 1; r <= table.record_count(); ++r) {
      table.go_to(r);
      std::string row;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) row += "|";
        row += platform::rtrim(table.text(fields[i]));
      }
      out.push_back(std::move(row));
    }
    return out;
  }

  // The errors reported so far ("message [subject]" lines), taken.
  std::string take_errors() {
    std::string all = errors_.messages();
    errors_.seen.clear();
    return all;
  }

  patmap::testing::MemoryFileSystem files_;
  patmap::testing::RecordingErrors errors_;
  platform::Workspace workspace_;
  PageTables tables_;
};

}  // namespace patmap::extract::testing
