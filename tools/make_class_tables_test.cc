#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "platform/error.h"
#include "platform/table.h"
#include "tools/synthetic_batch.h"

namespace patmap::tools {
namespace {

namespace fs = std::filesystem;

class TablesDir {
 public:
  TablesDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("make_class_tables_test_" + std::to_string(rd()) + std::to_string(rd()));
  }
  ~TablesDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TablesDir(const TablesDir&) = delete;
  TablesDir& operator=(const TablesDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

int run_tool(const std::string& args) {
  std::string command = std::string("'") + MAKE_CLASS_TABLES_BINARY + "' " + args + " >/dev/null 2>&1";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Bytes 1 to 3 of a table file's header hold the date it was written.
std::string without_date(std::string table) {
  if (table.size() >= 4) table.replace(1, 3, "YMD");
  return table;
}

const char* const kTables[] = {"ipc.dbf", "cos_ipc3.dbf", "cos_ipc4.dbf"};

TEST(MakeClassTables, BundledTablesAreTheToolsOutput) {
  TablesDir dir;
  ASSERT_EQ(run_tool("'" + dir.path().string() + "'"), 0);
  fs::path samples = fs::path(PATMAP_SOURCE_DIR_DEFAULT) / "samples";
  for (const char* name : kTables) {
    // A difference in the header date alone is no difference.
    EXPECT_TRUE(without_date(read_file(samples / name)) == without_date(read_file(dir.path() / name)))
        << name << " differs; rebuild it with: make_class_tables samples";
  }
}

TEST(MakeClassTables, ClassTableAndMatricesFitTogether) {
  TablesDir dir;
  ASSERT_EQ(run_tool("'" + dir.path().string() + "'"), 0);
  platform::IgnoringErrorHandler errors;

  platform::Table ipc(errors, platform::FileSystem::posix());
  ipc.open((dir.path() / "ipc.dbf").string());
  ASSERT_EQ(ipc.record_count(), 754);
  std::set<std::string> level3, level4;
  for (ipc.go_top(); !ipc.eof(); ipc.skip()) {
    std::string code(ipc.text_view("ipc"));
    SCOPED_TRACE(code);
    EXPECT_EQ(code.size(), ipc.recno() <= 124 ? 3u : 4u);
    EXPECT_EQ(ipc.number("id"), ipc.recno());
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

  for (auto [name, n] : {std::pair{"cos_ipc3.dbf", 124}, std::pair{"cos_ipc4.dbf", 630}}) {
    SCOPED_TRACE(name);
    platform::Table m(errors, platform::FileSystem::posix());
    m.open((dir.path() / name).string());
    ASSERT_EQ(m.record_count(), n);
    ASSERT_EQ(m.field_count(), n);
    std::vector<std::vector<double>> s(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
      m.go_to(i);
      for (int j = 0; j < n; ++j) s[static_cast<std::size_t>(i - 1)].push_back(m.number(j));
    }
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
  EXPECT_EQ(run_tool(""), 2);
  EXPECT_EQ(run_tool("a b"), 2);
  TablesDir dir;
  fs::create_directories(dir.path());
  std::ofstream(dir.path() / "file") << "x";
  EXPECT_EQ(run_tool("'" + (dir.path() / "file" / "sub").string() + "'"), 1);
}

}  // namespace
}  // namespace patmap::tools
