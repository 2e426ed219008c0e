/*
 * Runs the make_class_tables program in a temporary folder and checks what it writes. The three
 * tables must match the copies kept in the source samples folder, apart from the header date. The
 * class table and the two matrices must agree in size and shape. Wrong arguments must exit with
 * status 2, and a target that cannot be created with status 1.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/table.h"
#include "tests/support/bytes.h"
#include "tests/support/errors.h"
#include "tests/support/program.h"
#include "tests/support/temp_dir.h"
#include "tools/synthetic_batch.h"

namespace patmap::tools {
namespace {

namespace fs = std::filesystem;

using patmap::testing::read_file;
using patmap::testing::TempDir;
using patmap::testing::without_date;

// make_class_tables with `args`, run in `dir`: its exit status.
int run_tool(const TempDir& dir, std::vector<std::string> args) {
  // Only the exit status of the run is kept; the program's other results are dropped.
  return patmap::testing::run_program(dir, "", {MAKE_CLASS_TABLES_BINARY, std::move(args)}).status;
}

// The class table, then the two matrices for the three-character and four-character levels. The
// first test compares each one with its bundled copy.
const char* const kTables[] = {"ipc.dbf", "cos_ipc3.dbf", "cos_ipc4.dbf"};

TEST(MakeClassTables, BundledTablesAreTheToolsOutput) {
  TempDir dir;
  const fs::path tables = dir.path() / "tables";  // made by the tool
  ASSERT_EQ(run_tool(dir, {tables}), 0);
  const fs::path samples = patmap::testing::source_dir() / "samples";
  for (const char* name : kTables) {
    // A difference in the header date alone is no difference.
    EXPECT_TRUE(without_date(read_file(samples / name)) == without_date(read_file(tables / name)))
        << name << " differs; rebuild it with: make_class_tables samples";
  }
}

TEST(MakeClassTables, ClassTableAndMatricesFitTogether) {
  TempDir dir;
  const fs::path tables = dir.path() / "tables";
  ASSERT_EQ(run_tool(dir, {tables}), 0);
  patmap::testing::FailingErrors errors;

  platform::Table ipc(errors, platform::FileSystem::posix());
  ipc.open((tables / "ipc.dbf").string());
  ASSERT_EQ(ipc.record_count(), 754);
  std::set<std::string> level3, level4;
  for (ipc.go_top(); !ipc.eof(); ipc.skip()) {
    std::string code(ipc.text_view("ipc"));
    SCOPED_TRACE(code);
    // The first 124 records hold three-character codes and the rest four-character ones. With 754
    // records that gives the 124 and 630 counted below.
    EXPECT_EQ(code.size(), ipc.recno() <= 124 ? 3u : 4u);
    EXPECT_EQ(ipc.number("id"), ipc.recno());
    // The cluster numbers the code's first letter, so a code starting with A is cluster 1 and one
    // starting with H is cluster 8.
    EXPECT_EQ(ipc.number("cluster"), code[0] - 'A' + 1);
    EXPECT_FALSE(ipc.text_view("label").empty());
    (code.size() == 3 ? level3 : level4).insert(code);
  }
  EXPECT_EQ(level3.size(), 124u);
  EXPECT_EQ(level4.size(), 630u);
  // Every class that a synthetic page can name is in the table, at both levels.
  for (const std::string& code : ipc_subclasses()) {
    EXPECT_TRUE(level4.count(code)) << code;
    EXPECT_TRUE(level3.count(code.substr(0, 3))) << code;
  }

  // Each matrix is n by n: one record and one numeric field per class at its level, read row by
  // row into `s`.
  for (auto [name, n] : {std::pair{"cos_ipc3.dbf", 124}, std::pair{"cos_ipc4.dbf", 630}}) {
    SCOPED_TRACE(name);
    platform::Table m(errors, platform::FileSystem::posix());
    m.open((tables / name).string());
    ASSERT_EQ(m.record_count(), n);
    ASSERT_EQ(m.field_count(), n);
    std::vector<std::vector<double>> s(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
      m.go_to(i);
      for (int j = 0; j < n; ++j) s[static_cast<std::size_t>(i - 1)].push_back(m.number(j));
    }
    // Each matrix must be symmetric, with exactly 1 on the diagonal and every other cell strictly
    // between 0 and 1. The ASSERTs stop at the first bad pair, so one broken matrix does not flood
    // the log.
    for (std::size_t i = 0; i < s.size(); ++i) {
      EXPECT_EQ(s[i][i], 1.0);
      for (std::size_t j = i + 1; j < s.size(); ++j) {
        ASSERT_EQ(s[i][j], s[j][i]) << i + 1 << "," << j + 1;
        ASSERT_GT(s[i][j], 0.0);
        ASSERT_LT(s[i][j], 1.0);
      }
    }
  }
}

TEST(MakeClassTables, BadArgumentsAndAnUnwritableFolderFail) {
  TempDir dir;
  EXPECT_EQ(run_tool(dir, {}), 2);
  EXPECT_EQ(run_tool(dir, {"a", "b"}), 2);
  dir.write("file", "x");
  // A folder under a plain file cannot be created, so the tool must fail with status 1, which
  // differs from the usage status 2.
  EXPECT_EQ(run_tool(dir, {dir.path() / "file" / "sub"}), 1);
}

}  // namespace
}  // namespace patmap::tools
