// A page held in memory reads exactly as the line table holds it, and its
// marker search finds what a search line by line finds.
#include "extract/page_lines.h"

#include <gtest/gtest.h>

#include <csignal>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "extract/line_table.h"
#include "extract/page.h"
#include "extract/tables.h"
#include "platform/error.h"
#include "tests/support/errors.h"
#include "tests/support/memory_file_system.h"

namespace patmap::extract {
namespace {

using namespace std::string_literals;
namespace p = patmap::platform;

std::vector<std::string> texts(const Lines& lines) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines.size(); ++i) out.emplace_back(lines.text(i));
  return out;
}

PageLines held(p::FileSystem& files, const std::string& path) {
  PageLines lines;
  std::unique_ptr<p::File> file;
  EXPECT_TRUE(files.open_read(path, &file).ok());
  std::int64_t size = 0;
  EXPECT_TRUE(file->size(&size).ok());
  EXPECT_TRUE(lines.load(*file, size).ok());
  return lines;
}

TEST(PageLines, ReadAsTheLineTableHoldsThem) {
  const std::vector<std::string> copies = {
      "a\r\nb\r\n",
      "",
      "a\r\nb",
      "a\r\n\r\nb\r\n",
      "a\n\r\r\n\x1A\r\n",
      "a\r\n\x1A",
      "a\x1A"
      "b\r\n",
      "ab\0cd\r\nef\r\n"s,
      "a\rb\t\xE9\r\n",
      "blanks at the end   \r\n   \r\n\tand a tab \r\n",
      "trailing blanks then a CR  \r \r\n",
      std::string(8000, 'x') + "\r\n",
      std::string(8713, 'x') + "\r\n",
      std::string(8714, 'x') + "\r\n",
      std::string(20000, 'y') + "\r\nz\r\n",
      std::string(7689, 'w') + "  v\r\n",
  };
  for (const std::string& copy : copies) {
    patmap::testing::MemoryFileSystem files;
    files.write("p1.txt", copy);
    patmap::testing::RecordingErrors errors;
    p::Workspace tables(errors, files);
    create_record_tables(tables);
    tables.area(kData).import_text("p1.txt");
    EXPECT_EQ(texts(held(files, "p1.txt")), texts(LineTable(tables.area(kData)))) << copy.substr(0, 40);
    EXPECT_TRUE(errors.seen.empty()) << errors.messages();
  }
}

TEST(PageLines, MarkerSearchFindsTheFirstLineThatHoldsTheMarkerWhole) {
  const std::vector<std::string> page = {"<HR", ">Abstract", "", "x <HR> y", "", "Filed:", "Fil", "ed:", "<HR>"};
  patmap::testing::MemoryFileSystem files;
  std::string copy;
  for (const std::string& line : page) copy += line + "\r\n";
  files.write("p1.txt", copy);
  const PageLines lines = held(files, "p1.txt");
  const LineList list(page);
  struct Case {
    const char* marker;
    std::size_t from;
    std::size_t line;
  };
  const Case cases[] = {
      {"<HR>", 0, 3},  // not across the end of line 0 and the start of line 1
      {"<HR>", 4, 8},  // from a later line on
      {"Filed:", 0, 5}, {"ed:", 6, 7}, {"absent", 0, 9},
      {"R>", 0, 3},     {"", 2, 2},  // the empty text is in every line, an empty one too
      {"<HR>", 9, 9},                // from past the last line
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lines.find(c.marker, c.from), c.line) << c.marker << " from " << c.from;
    EXPECT_EQ(list.find(c.marker, c.from), c.line) << c.marker << " from " << c.from;
  }
}

// On pages of random bytes (line ends, NULs and blanks among them) the one
// search over the page finds what a search line by line finds.
TEST(PageLines, MarkerSearchOnRandomPagesAsLineByLine) {
  std::mt19937 random(7);
  const char alphabet[] = {'<', 'H', 'R', '>', ' ', '\r', '\n', '\0', 'a'};
  const char* markers[] = {"<HR>", "HR", "R>", "a a", "<", "H\r"};
  patmap::testing::MemoryFileSystem files;
  for (int round = 0; round < 300; ++round) {
    std::string copy(random() % 3000, ' ');
    for (char& c : copy) c = alphabet[random() % sizeof alphabet];
    files.write("p1.txt", copy);
    const PageLines lines = held(files, "p1.txt");
    std::vector<std::string> list;
    for (std::size_t i = 0; i < lines.size(); ++i) list.emplace_back(lines.text(i));
    const LineList by_line(list);
    for (const char* marker : markers)
      for (std::size_t from = 0; from <= lines.size(); from += 1 + lines.size() / 5)
        ASSERT_EQ(lines.find(marker, from), by_line.find(marker, from)) << "round " << round << ", " << marker;
  }
}

// Every walk over a page's lines takes a stop (Ctrl-C, a signal), whoever
// holds the lines: a page of millions of lines must not hold one up.
TEST(PageLines, EveryWalkOverTheLinesTakesAStop) {
  patmap::testing::MemoryFileSystem files;
  std::string copy;
  for (int i = 0; i < 1000; ++i) copy += "a line\r\n";
  files.write("p1.txt", copy);
  patmap::testing::FailingErrors errors;
  p::Workspace tables(errors, files);
  create_record_tables(tables);
  tables.area(kData).import_text("p1.txt");
  const PageLines in_memory = held(files, "p1.txt");
  const LineTable in_table(tables.area(kData));
  const LineList in_list(std::vector<std::string>(1000, "a line"));
  for (const Lines* lines : std::initializer_list<const Lines*>{&in_memory, &in_table, &in_list}) {
    p::request_break(SIGINT);
    EXPECT_THROW(lines->find("absent", 0), p::RunEnded);
    Page page(*lines, "n1");
    EXPECT_THROW(page.forward(1), p::RunEnded);
    p::request_break(0);
    EXPECT_EQ(lines->find("absent", 0), lines->size());
  }
  PageLines loading;
  std::unique_ptr<p::File> file;
  ASSERT_TRUE(files.open_read("p1.txt", &file).ok());
  p::request_break(SIGINT);
  EXPECT_THROW((void)loading.load(*file, static_cast<std::int64_t>(copy.size())), p::RunEnded);
  p::request_break(0);
}

}  // namespace
}  // namespace patmap::extract
