// The patent-number list: "list0.txt" echoed in page order, and "list.txt"
// made from it with line ends CR LF and the head rules of the copy.
#include <gtest/gtest.h>

#include "tests/support/numbered.h"
#include "tests/support/program.h"
#include "tests/support/tables.h"

namespace {

using patmap::testing::numbered;
using patmap::testing::page_of;
using patmap::testing::run_program;
using patmap::testing::TempDir;

// A page whose header gives `patnr` exactly (the header cut drops the byte
// after "<B>").
std::string number_page(const std::string& patnr) { return page_of({"<HR>", "", "", "<B>_" + patnr}); }

void write_pages(const TempDir& dir, const std::vector<std::string>& numbers) {
  for (std::size_t i = 0; i < numbers.size(); ++i)
    dir.write(numbered("p", static_cast<long long>(i) + 1, ".htm"), number_page(numbers[i]));
}

TEST(NumberList, HeadRulesAndLineEnds) {
  struct Case {
    const char* what;
    std::vector<std::string> numbers;
    std::string list;
  };
  const std::vector<Case> cases = {
      {"one record", {"5123456"}, "5123456\r\nx"},
      {"a blank number after the first is an empty line", {"5123456", "", "6000001"}, "5123456\r\n\r\n6000001\r\nx"},
      {"a two-character first number loses its line end", {"12", "3456789"}, "123456789\r\nx"},
      {"a one-character first number takes in the second", {"1", "234", "567"}, "1234\r\n567\r\nx"},
      {"a blank first number disappears with its line", {"", "777"}, "777\r\nx"},
      {"a blank third character is lost", {"12 45", "999"}, "1245\r\n999\r\nx"},
      {"inner blanks stay", {"RE12 345", "D 1"}, "RE12 345\r\nD 1\r\nx"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_pages(dir, c.numbers);
    auto run = run_program(dir, "n\r\r");
    ASSERT_EQ(run.status, 0) << c.what << "\n" << run.output;
    std::string list0;
    for (const auto& number : c.numbers) list0 += "\n" + number;
    EXPECT_EQ(dir.read("list0.txt"), list0 + "\nx") << c.what;
    EXPECT_EQ(dir.read("list.txt"), c.list) << c.what;
  }
}

TEST(NumberList, NoPageGivesTheClosingLineAlone) {
  TempDir dir;
  // No page: the location statistics meet the missing index "nr" (Ignore).
  auto run = run_program(dir, "n\ri\r");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(dir.read("list0.txt"), "\nx");
  EXPECT_EQ(dir.read("list.txt"), "x");
}

TEST(NumberList, ManyPagesAcrossBlocksReplaceAnEarlierList) {
  TempDir dir;
  std::vector<std::string> numbers;
  std::string list0, list;
  for (int i = 1; i <= 150; ++i) {
    numbers.push_back(std::to_string(7000000 + i * 37));
    list0 += "\n" + numbers.back();
    list += numbers.back() + "\r\n";
  }
  write_pages(dir, numbers);
  dir.write("list.txt", std::string(5000, 'z'));
  dir.write("list0.txt", std::string(5000, 'z'));
  auto run = run_program(dir, "n\r\r");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(dir.read("list0.txt"), list0 + "\nx");
  EXPECT_EQ(dir.read("list.txt"), list + "x");
  // The printed lines also reach the screen.
  EXPECT_NE(run.output.find("\n" + numbers[0] + "\n"), std::string::npos);
  EXPECT_NE(run.output.find("\n" + numbers.back() + "\nx\n"), std::string::npos);
}

}  // namespace
