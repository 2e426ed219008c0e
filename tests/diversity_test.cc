// The diversity report at the end of a whole run, on the bundled class table
// and similarity matrices.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/table.h"
#include "platform/text.h"
#include "tests/support/errors.h"
#include "tests/support/program.h"

namespace {

namespace fs = std::filesystem;
namespace p = patmap::platform;
using patmap::testing::FailingErrors;
using patmap::testing::run_program;
using patmap::testing::source_dir;
using patmap::testing::TempDir;

const std::string kLine3 = "The Rao-Stirling diversity at 3-digit level IPC (124 classes) is: ";
const std::string kLine4 = "The Rao-Stirling diversity at 4-digit level IPC (630 classes) is: ";

// Similarity of classes i and j (from 1) in a bundled matrix.
double similarity(const std::string& matrix, int i, int j) {
  FailingErrors errors;
  p::Table t(errors, p::FileSystem::posix());
  t.open((source_dir() / "samples" / matrix).string());
  t.go_to(i);
  return t.number(j - 1);
}

TEST(Diversity, WholeRunWritesTheReportFromTheClassCounts) {
  TempDir dir;
  for (const char* name : {"ipc.dbf", "cos_ipc3.dbf", "cos_ipc4.dbf"})
    fs::copy_file(source_dir() / "samples" / name, dir.path() / name);
  dir.write("ipc_rao.txt", std::string(300, 'x'));

  // A page without classes, so the counts are those of the class table: 3
  // and 1 for the 3-character classes in records 1 and 3, and 1 for every
  // 4-character class, which makes every pair of that level count.
  dir.write("p1.htm", "a page without sections\n");
  {
    FailingErrors errors;
    p::Table ipc(errors, p::FileSystem::posix());
    ipc.open(dir.file("ipc.dbf"));
    ipc.go_to(1);
    ipc.set_number("count", 3);
    ipc.go_to(3);
    ipc.set_number("count", 1);
    for (std::int64_t r = 125; r <= 754; ++r) {
      ipc.go_to(r);
      ipc.set_number("count", 1);
    }
  }
  // The working copy the class weights make of it.
  fs::copy_file(dir.path() / "ipc.dbf", dir.path() / "vos.dbf");

  double d3 = 2 * (0.75 * 0.25) * (1 - similarity("cos_ipc3.dbf", 1, 3));
  double d = 0;
  {
    FailingErrors errors;
    p::Table m(errors, p::FileSystem::posix());
    m.open((source_dir() / "samples" / "cos_ipc4.dbf").string());
    for (int i = 1; i <= 630; ++i) {
      m.go_to(i);
      for (int j = i + 1; j <= 630; ++j) d = d + (1.0 / 630) * (1.0 / 630) * (1 - m.number(j - 1));
    }
  }
  auto rendered = [](double v) { return p::ltrim(p::str(v, 8, 4)); };
  std::string line3 = kLine3 + rendered(d3);
  std::string line4 = kLine4 + rendered(2 * d);

  auto run = run_program(dir, "n\r");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(dir.read("ipc_rao.txt"), "\n" + line3 + "\n" + line4 + "\n");
  EXPECT_NE(run.output.find(line3 + "\n" + line4 + "\n"), std::string::npos) << run.output;
}

}  // namespace
