// A page walked over its lines, from a list in memory and from the line table
// of a run: both must read the same.
#include "extract/page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/line_table.h"
#include "extract/tables.h"
#include "tests/support/errors.h"
#include "tests/support/memory_file_system.h"

namespace patmap::extract {
namespace {

// What a walk over `lines` reads, one entry per step: the text of the current
// line, or "<end>" at the end position.
// "[text]" of the line `page` stands on, or "<end>".
std::string shown(const Page& page) {
  if (page.at_end()) return "<end>";
  std::string text = "[";
  text += page.text();
  text += ']';
  return text;
}

std::vector<std::string> walk(const Lines& lines) {
  Page page(lines, "n1");
  std::vector<std::string> seen;
  auto note = [&](const std::string& step) { seen.push_back(step + ": " + shown(page)); };
  note("start");
  page.forward(3);
  note("forward 3");
  seen.push_back(page.find("<HR>") ? "find <HR>: found" : "find <HR>: not found");
  note("find <HR>");  // from the first line, wherever the page stood
  page.forward(1);
  note("forward");
  page.forward(100);
  note("forward 100");
  page.forward(1);
  note("forward at the end");
  page.back();
  note("back from the end");
  Page first(lines, "n1");  // a new page stands on its first line
  first.back();
  seen.push_back("back from the first line: " + shown(first));
  seen.push_back(page.find("absent") ? "find absent: found" : "find absent: not found");
  note("find absent");
  return seen;
}

const std::vector<std::string> kPage = {"first", "", "  <HR> second  ", "\tthird", "last"};

const std::vector<std::string> kWalk = {
    "start: [first]",
    "forward 3: [\tthird]",
    "find <HR>: found",
    "find <HR>: [  <HR> second]",
    "forward: [\tthird]",
    "forward 100: <end>",
    "forward at the end: <end>",
    "back from the end: [last]",
    "back from the first line: [first]",
    "find absent: not found",
    "find absent: <end>",
};

TEST(Page, WalkOverALineList) { EXPECT_EQ(walk(LineList(kPage)), kWalk); }

TEST(Page, WalkOverAnEmptyPage) {
  EXPECT_EQ(walk(LineList({})), (std::vector<std::string>{
                                    "start: <end>",
                                    "forward 3: <end>",
                                    "find <HR>: not found",
                                    "find <HR>: <end>",
                                    "forward: <end>",
                                    "forward 100: <end>",
                                    "forward at the end: <end>",
                                    "back from the end: <end>",
                                    "back from the first line: <end>",
                                    "find absent: not found",
                                    "find absent: <end>",
                                }));
}

TEST(Page, WalkOverTheLineTableOfARun) {
  patmap::testing::MemoryFileSystem files;
  std::string copy;
  for (const std::string& line : kPage) copy += line + "\r\n";
  files.write("p1.txt", copy);
  patmap::testing::FailingErrors errors;
  platform::Workspace tables(errors, files);
  create_record_tables(tables);
  tables.area(kData).import_text("p1.txt");
  EXPECT_EQ(walk(LineTable(tables.area(kData))), kWalk);
}

TEST(Page, LinesReadAsTheLineTableHoldsThem) {
  const std::string long_line = std::string(kLineWidth - 1, 'x') + "yz";
  LineList lines({"text with trailing blanks   ", "   ", long_line});
  Page page(lines, "n7");
  EXPECT_EQ(page.key(), "n7");
  EXPECT_EQ(page.text(), "text with trailing blanks");
  EXPECT_EQ(as_read(page.text()), "text with trailing blanks" + std::string(kLineWidth - 25, ' '));
  page.forward();
  EXPECT_EQ(page.text(), "");  // all blanks reads as empty
  EXPECT_EQ(first_byte(page), ' ');
  page.forward();
  EXPECT_EQ(page.text(), long_line.substr(0, kLineWidth));  // a longer line is cut to the width
  EXPECT_EQ(as_read(page.text()), long_line.substr(0, kLineWidth));
  EXPECT_EQ(first_byte(page), 'x');
  page.forward();
  EXPECT_EQ(as_read(page.text()), std::string(kLineWidth, ' '));  // the end reads blank
  EXPECT_EQ(page.trimmed(), "");
  EXPECT_EQ(first_byte(page), ' ');
  EXPECT_TRUE(page.find("text with"));
  EXPECT_TRUE(page.contains("trailing"));
  EXPECT_FALSE(page.contains("blanks   "));
}

}  // namespace
}  // namespace patmap::extract
