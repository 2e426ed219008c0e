/*
 * Tests the make_batch tool and the page generator behind it. The tool runs as a program in
 * temporary folders, and its pages are checked for equal bytes under the same seed, for naming by
 * start number, for argument errors and for agreement with the bundled samples. check_page reads
 * each page's own description, the key=value pairs on its third line. It then checks that each
 * section marker appears as often as claimed and that the items counted around it match, along
 * with rules on size, line ends and header layout. The SyntheticPage tests call make_page
 * directly, so they can cover many seeds and numbers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/numbered.h"
#include "tests/support/program.h"
#include "tests/support/temp_dir.h"
#include "tools/synthetic_batch.h"

namespace patmap::tools {
namespace {

namespace fs = std::filesystem;

// The seed the bundled sample in samples/ was made with.
constexpr std::uint64_t kSampleSeed = 137;
// The rebuild hint in BundledSampleIsTheGeneratorsOutput prints this count and kSampleSeed, so
// both must match the files in samples.
constexpr int kSamplePages = 12;

using patmap::testing::numbered;
using patmap::testing::read_file;
using patmap::testing::TempDir;

// make_batch with `args`, run in `dir`: its exit status.
int run_make_batch(const TempDir& dir, std::vector<std::string> args) {
  return patmap::testing::run_program(dir, "", {MAKE_BATCH_BINARY, std::move(args)}).status;
}

// Each entry's name maps to its bytes, so two runs can be compared file by file.
std::map<std::string, std::string> files_in(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    files[entry.path().filename().string()] = read_file(entry.path());
  return files;
}

// Drops one trailing carriage return from each line, so CRLF and LF pages give the same lines. A
// final line feed adds no empty line, because the loop stops at the page's end.
std::vector<std::string> lines_of(const std::string& page) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < page.size()) {
    std::size_t end = page.find('\n', start);
    if (end == std::string::npos) end = page.size();
    std::string l = page.substr(start, end - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
    start = end + 1;
  }
  return lines;
}

// The key=value pairs of the page's own description on its third line.
std::map<std::string, std::string> manifest_of(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> fields;
  // rfind(prefix, 0) == 0 tests for a prefix. Words without '=', such as "<!--" and "synthetic",
  // are skipped below.
  if (lines.size() < 3 || lines[2].rfind("<!-- synthetic ", 0) != 0) return fields;
  std::istringstream words(lines[2]);
  std::string word;
  while (words >> word) {
    std::size_t eq = word.find('=');
    if (eq != std::string::npos) fields[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return fields;
}

// The search resumes one past each hit, so overlapping matches count: "aa" in "aaa" gives 2.
int count_of(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1)) ++n;
  return n;
}

// Index of the first line holding `needle` at or after `from`; lines.size() when none does.
std::size_t find_line(const std::vector<std::string>& lines, const std::string& needle, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(needle) != std::string::npos) return i;
  return lines.size();
}

std::size_t first_empty(const std::vector<std::string>& lines, std::size_t from) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i].empty()) return i;
  return lines.size();
}

// Each key is a key of the page's description whose number says how many items its section holds,
// with 0 meaning the marker must be absent.
const std::map<std::string, std::string> kMarkers = {
    {"abstract", ">Abstract"},
    {"inventors", "Inventors:"},
    {"address", "Correspondence Address:"},
    {"assignee", "Assignee:"},
    {"serial", "Serial No.:"},
    {"filed", "Filed:"},
    {"usclass", "Current U.S. Class:"},
    {"intclass", "International Class:"},
    {"usref", "U.S. Patent Documents"},
    {"foreignref", "Foreign Patent Documents"},
    {"otherref", "Other References"},
};

// Checks one page against what it claims; `where` names it in messages.
void check_page(const std::string& page, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_GE(page.size(), 20480u);
  EXPECT_LE(page.size(), 60000u);

  std::vector<std::string> lines = lines_of(page);
  std::map<std::string, std::string> claims = manifest_of(lines);
  ASSERT_FALSE(claims.empty()) << "no description line";
  // at() throws on a key the description lacks and stoi throws on a value that is not a number, so
  // a malformed description fails the test.
  auto claimed = [&claims](const std::string& key) { return std::stoi(claims.at(key)); };

  // One kind of line end per page; no line the line table would cut.
  if (claimed("crlf")) {
    // Equal counts of \r, \n and \r\n mean every \r starts a \r\n pair and every \n ends one.
    EXPECT_EQ(count_of(page, "\r"), count_of(page, "\n"));
    EXPECT_EQ(count_of(page, "\r\n"), count_of(page, "\n"));
  } else {
    EXPECT_EQ(count_of(page, "\r"), 0);
  }
  for (const std::string& l : lines) EXPECT_LE(l.size(), 7690u);

  for (const auto& [key, marker] : kMarkers) {
    int n = claimed(key);
    if (n == 0) {
      EXPECT_EQ(count_of(page, marker), 0) << marker;
      continue;
    }
    // A marker found twice or more would make the line-based checks below ambiguous, so this
    // page's checks stop here.
    ASSERT_EQ(count_of(page, marker), 1) << marker;
    std::size_t m = find_line(lines, marker);
    auto at = [&lines](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
    if (key == "abstract") {
      EXPECT_EQ(at(m + 1).rfind("<P>", 0), 0u);
    } else if (key == "inventors") {
      // The n names sit on lines m+2 to m+1+n. With n = 2, lines m+2 and m+3 must hold "<B>" and
      // line m+4 must not.
      for (std::size_t i = m + 2; i < m + 2 + static_cast<std::size_t>(n); ++i)
        EXPECT_NE(at(i).find("<B>"), std::string::npos) << at(i);
      EXPECT_EQ(at(m + 2 + static_cast<std::size_t>(n)).find("<B>"), std::string::npos);
    } else if (key == "address") {
      EXPECT_EQ(at(m + 7), "    US");
    } else if (key == "assignee") {
      std::size_t end = first_empty(lines, m + 3);
      int names = 0;
      for (std::size_t i = m + 3; i < end; ++i)
        names += lines[i].rfind("<B>", 0) == 0 && lines[i].rfind("<B><I>", 0) != 0;
      EXPECT_EQ(names, n);
    } else if (key == "serial" || key == "filed") {
      std::string value = at(m + 2);
      for (const char* tag : {"<B>", "</B>", "</TD>", "</TR>"})
        for (std::size_t p; (p = value.find(tag)) != std::string::npos;) value.erase(p, std::string(tag).size());
      EXPECT_LE(value.size(), key == "serial" ? 10u : 18u) << value;
      EXPECT_FALSE(value.empty());
    } else if (key == "usclass" || key == "intclass") {
      // n classes are joined by n-1 semicolons: 3 classes give 2.
      EXPECT_EQ(count_of(at(m + 1), ";"), n - 1) << at(m + 1);
    } else if (key == "usref") {
      std::size_t end = first_empty(lines, m + 1);
      int rows = 0;
      for (std::size_t i = m + 1; i < end; ++i) rows += lines[i].find("<a href=") != std::string::npos;
      EXPECT_EQ(rows, n);
    } else if (key == "foreignref") {
      std::size_t end = first_empty(lines, m + 1);
      int rows = 0;
      for (std::size_t i = m + 1; i < end; ++i) rows += lines[i].rfind("</TD><TD align=left> ", 0) == 0;
      EXPECT_EQ(rows, n);
    } else if (key == "otherref") {
      std::size_t end = find_line(lines, "</TD>", m);
      ASSERT_LT(end, lines.size());
      // The first reference has no leading ".<BR>", and each later one starts its line with it, so
      // 3 references give 2 such lines plus this 1.
      int refs = 1;
      for (std::size_t i = m + 1; i <= end; ++i) refs += lines[i].rfind(".<BR>", 0) == 0;
      EXPECT_EQ(refs, n);
    }
  }

  // The header: number line 3 lines after the first "<HR>", no comma before
  // the date line, then the title in a "<font" ... "</font>" block.
  std::size_t hr = find_line(lines, "<HR>");
  ASSERT_LT(hr + 3, lines.size());
  EXPECT_EQ(lines[hr + 3], " <B>" + claims.at("number"));
  std::size_t date = find_line(lines, ",", hr + 3);
  ASSERT_LT(date, lines.size());
  // The date line must come within 11 lines of the "<HR>", which leaves at most 8 lines after the
  // number.
  EXPECT_LT(date, hr + 12);
  std::size_t font = find_line(lines, "<font", date);
  ASSERT_LT(font, lines.size());
  EXPECT_LT(find_line(lines, "</font>", font + 1), lines.size());
}

TEST(MakeBatch, SameSeedGivesTheSameBytes) {
  TempDir a, b, c;
  ASSERT_EQ(run_make_batch(a, {a.path(), "12", "--seed", "5"}), 0);
  ASSERT_EQ(run_make_batch(b, {b.path(), "12", "--seed", "5"}), 0);
  // A different seed gives every page a different content, as checked below.
  ASSERT_EQ(run_make_batch(c, {c.path(), "12", "--seed", "6"}), 0);
  auto first = files_in(a.path());
  auto second = files_in(b.path());
  auto other = files_in(c.path());
  ASSERT_EQ(first.size(), 12u);
  for (int n = 1; n <= 12; ++n) {
    const std::string name = numbered("p", n, ".htm");
    ASSERT_TRUE(first.count(name)) << name;
    EXPECT_EQ(first[name], second[name]) << name;
    EXPECT_NE(first[name], other[name]) << name;
    check_page(first[name], name);
  }
}

TEST(MakeBatch, StartNumberNamesThePagesAndAPageDependsOnlyOnSeedAndNumber) {
  TempDir dir;
  // The nested folder does not exist yet, so the tool must create it.
  ASSERT_EQ(run_make_batch(dir, {dir.path() / "new" / "folder", "3", "--start", "10", "--seed", "5"}), 0);
  auto files = files_in(dir.path() / "new" / "folder");
  ASSERT_EQ(files.size(), 3u);
  // Pages 10 to 12 must equal make_page(5, n), so a page's content depends on its number and seed
  // alone, not on where the batch started.
  for (int n = 10; n <= 12; ++n) EXPECT_EQ(files[numbered("p", n, ".htm")], make_page(5, n));
}

TEST(MakeBatch, RejectsBadArgumentsAndWritesNothing) {
  TempDir dir;
  const std::string d = dir.path();
  const std::vector<std::string> bad[] = {
      {},
      {d},
      {d, "x"},
      {d, "-1"},
      {d, "3", "--seed"},
      {d, "3", "--seed", "-1"},
      {d, "3", "--start", "1x"},
      {d, "3", "extra"},
  };
  for (const auto& args : bad) EXPECT_EQ(run_make_batch(dir, args), 2) << ::testing::PrintToString(args);
  // None of the refused runs may leave anything behind in the folder.
  EXPECT_TRUE(fs::is_empty(dir.path()));
  // A folder that cannot be made is an error of its own.
  dir.write("file", "x");
  // A path through a regular file cannot be made a folder, which gives status 1 rather than the
  // usage status 2.
  EXPECT_EQ(run_make_batch(dir, {dir.path() / "file" / "sub", "1"}), 1);
}

TEST(SyntheticPage, PagesHoldWhatTheyClaimAndVary) {
  std::map<std::string, std::set<std::string>> seen;
  int abroad = 0;
  for (std::uint64_t seed : {1u, 77u}) {
    for (long long n = 1; n <= 60; ++n) {
      std::string page = make_page(seed, n);
      check_page(page, "seed " + std::to_string(seed) + " page " + std::to_string(n));
      for (const auto& [key, value] : manifest_of(lines_of(page))) seen[key].insert(value);
      // Counts pages that hold "</I></B>)" at least once, over 120 pages in all.
      abroad += count_of(page, "</I></B>)") > 0;
    }
  }
  // Every section is present on some pages and absent on others, except the
  // address, which only applications have; counts vary.
  for (const auto& [key, marker] : kMarkers) {
    // "0" seen for each key means every section is absent on some page, and two or more values
    // mean it is present on others.
    EXPECT_TRUE(seen[key].count("0")) << key;
    EXPECT_GE(seen[key].size(), 2u) << key;
  }
  EXPECT_GE(seen["inventors"].size(), 5u);
  EXPECT_GE(seen["intclass"].size(), 5u);
  EXPECT_EQ(seen["crlf"].size(), 2u);
  EXPECT_EQ(seen["kind"].size(), 2u);
  EXPECT_GT(abroad, 10);
}

TEST(SyntheticPage, BundledSampleIsTheGeneratorsOutput) {
  fs::path samples = patmap::testing::source_dir() / "samples";
  int pages = 0;
  // Only .htm files are counted, so other files in samples do not change the count.
  for (const auto& entry : fs::directory_iterator(samples)) pages += entry.path().extension() == ".htm";
  EXPECT_EQ(pages, kSamplePages);
  for (int n = 1; n <= kSamplePages; ++n) {
    const std::string name = numbered("p", n, ".htm");
    EXPECT_EQ(read_file(samples / name), make_page(kSampleSeed, n))
        << name << " differs; rebuild it with: make_batch samples " << kSamplePages << " --seed " << kSampleSeed;
  }
}

}  // namespace
}  // namespace patmap::tools
