/*
 * Tests the Rao-Stirling diversity by writing small vos.dbf and similarity-matrix tables into a
 * temporary folder, running ipc_rao on a headless console, and comparing the written ipc_rao.txt
 * with the expected two lines. The cases cover zero and negative counts, codes of neither level,
 * the 124-record offset of the 4-character level, matrices that are too small or hold character
 * fields, an earlier report being replaced, and a Quit that leaves the earlier report untouched.
 */
#include "diversity/ipc_rao.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/table.h"
#include "platform/workspace.h"
#include "tests/support/errors.h"
#include "tests/support/temp_dir.h"

namespace {

namespace p = patmap::platform;
using patmap::diversity::ipc_rao;
using patmap::testing::CurrentTempDir;
using patmap::testing::FailingErrors;
using patmap::testing::RecordingErrors;

// Both report lines as ipc_rao prints them, up to the rendered value.
const std::string kLine3 = "The Rao-Stirling diversity at 3-digit level IPC (124 classes) is: ";
const std::string kLine4 = "The Rao-Stirling diversity at 4-digit level IPC (630 classes) is: ";

struct Class {
  std::string ipc;
  double count;
};

// "vos.dbf" with the two fields the diversity measure reads, one record per class.
void write_vos(const std::vector<Class>& classes) {
  FailingErrors errors;
  // IPC holds up to 5 characters, so codes of 2 and 5 characters can be stored to show that they
  // belong to neither level.
  p::Table::create(p::FileSystem::posix(), "vos", {{"IPC", 'C', 5, 0}, {"COUNT", 'N', 6, 0}}, errors);
  p::Table t(errors, p::FileSystem::posix());
  t.open("vos");
  // Records are numbered from 1 in append order, which is the order in which level_diversity pairs
  // them.
  for (const Class& c : classes) {
    t.append_blank();
    t.set_text("ipc", c.ipc);
    t.set_number("count", c.count);
  }
}

// 124 classes of the 3-character level with count 0, so that the classes
// appended after them are records 125 on.
std::vector<Class> empty_level3() { return std::vector<Class>(124, Class{"A01", 0}); }

using Entries = std::map<std::pair<int, int>, double>;

// A similarity matrix of `records` records and `fields` numeric fields C1...
// (N 8 4), blank but for `entries` (record, field) -> value. The fields in
// `text_fields` are character fields instead: reading one is an error.
void write_matrix(const std::string& name, int records, int fields, const Entries& entries,
                  const std::vector<int>& text_fields = {}) {
  FailingErrors errors;
  std::vector<p::FieldSpec> specs;
  for (int f = 1; f <= fields; ++f) {
    bool text = std::find(text_fields.begin(), text_fields.end(), f) != text_fields.end();
    specs.push_back(text ? p::FieldSpec{"C" + std::to_string(f), 'C', 8, 0}
                         : p::FieldSpec{"C" + std::to_string(f), 'N', 8, 4});
  }
  p::Table::create(p::FileSystem::posix(), name, specs, errors);
  p::Table t(errors, p::FileSystem::posix());
  t.open(name);
  // Every record is appended blank first, so an entry can go in any record; the blank numeric
  // fields read as 0.
  for (int r = 1; r <= records; ++r) t.append_blank();
  for (const auto& [at, value] : entries) {
    t.go_to(at.first);
    // The field index here counts from 0, so field f of an entry is set at f - 1.
    t.set_number(at.second - 1, value);
  }
}

// Runs the diversity measure on a headless console with `keys` as input; gives what
// the screen showed.
class Diversity {
 public:
  // The whole computation runs in the constructor. The shell and the notices live only for it.
  explicit Diversity(p::ErrorHandler& errors, std::string_view keys = "") : tables_(errors, p::FileSystem::posix()) {
    in_ = std::tmpfile();
    std::fwrite(keys.data(), 1, keys.size(), in_);
    std::rewind(in_);
    // open_memstream gathers the screen in memory; screen() flushes the stream before reading the
    // buffer and its length.
    out_ = open_memstream(&out_buf_, &out_len_);
    console_ = p::Console::make_headless(in_, out_);
    p::Shell shell(p::FileSystem::posix(), errors, nullptr);
    p::Notices notices;
    p::Env env{*console_, errors, p::FileSystem::posix(), shell, notices};
    ipc_rao(env, {.matrix3 = tables_.area(1), .matrix4 = tables_.area(2), .classes = tables_.area(3)});
  }
  ~Diversity() {
    // The console goes first, before the streams it writes to are closed.
    console_.reset();
    std::fclose(in_);
    std::fclose(out_);
    std::free(out_buf_);
  }
  std::string screen() {
    std::fflush(out_);
    return std::string(out_buf_, out_len_);
  }

 private:
  p::Workspace tables_;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  char* out_buf_ = nullptr;
  std::size_t out_len_ = 0;
  std::unique_ptr<p::Console> console_;
};

// The exact text of ipc_rao.txt for the two rendered values, newlines included.
std::string report_of(const std::string& d3, const std::string& d4) {
  return "\n" + kLine3 + d3 + "\n" + kLine4 + d4 + "\n";
}

TEST(IpcRao, ThreeCharacterLevelCases) {
  struct Case {
    const char* what;
    std::vector<Class> classes;
    Entries entries;
    std::vector<int> text_fields;  // fields that must never be read
    std::string want;
  };
  const Case cases[] = {
      // (1, 2) and (2, 3) would be read from a character field: an error.
      {"a class of count 0 between two others", {{"A01", 2}, {"A21", 0}, {"A22", 2}}, {{{1, 3}, 0.5}}, {2}, "0.2500"},
      {"three classes, no similarity", {{"A01", 1}, {"A21", 1}, {"A22", 1}}, {}, {}, "0.6667"},
      {"counts 3 and 1", {{"A01", 3}, {"A21", 1}}, {{{1, 2}, 0.2}}, {}, "0.3000"},
      {"a single class", {{"A01", 7}, {"A21", 0}}, {}, {1, 2}, "0.0000"},
      {"no class counted", {{"A01", 0}, {"A21", 0}}, {}, {1, 2}, "0.0000"},
      {"a negative count", {{"A01", 2}, {"A21", -1}}, {}, {}, "-4.0000"},
      {"counts that sum to 0", {{"A01", 1}, {"A21", -1}}, {{{1, 2}, 0.3}}, {}, "0.0000"},
      {"too wide for 8 columns", {{"A01", 50}, {"A21", -49}}, {}, {}, "********"},
      {"the entry above the diagonal counts", {{"A01", 1}, {"A21", 1}}, {{{1, 2}, 0.2}, {{2, 1}, 0.9}}, {}, "0.4000"},
      {"similarities outside 0 to 1 are taken as they are", {{"A01", 1}, {"A21", 1}}, {{{1, 2}, 3}}, {}, "-1.0000"},
      // Records 2 and 4 belong to neither level: neither count nor row enters.
      {"codes of 2 and 5 characters",
       {{"A01", 1}, {"A0", 5}, {"A21", 1}, {"A01BC", 9}},
       {{{1, 3}, 0.5}},
       {2, 4},
       "0.2500"},
  };
  // cos_ipc3 has 4 records of 4 fields, enough for every case. No case has a 4-character class, so
  // the one-record cos_ipc4 is never read and the 4-character level renders 0.0000. Worked example
  // for "counts 3 and 1": p = 0.75 and 0.25, so the product is 0.1875; times 1 - 0.2 that is 0.15,
  // and doubled 0.3000.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurrentTempDir dir;
    write_vos(c.classes);
    write_matrix("cos_ipc3", 4, 4, c.entries, c.text_fields);
    write_matrix("cos_ipc4", 1, 1, {});
    FailingErrors errors;
    Diversity run(errors);
    EXPECT_EQ(dir.read("ipc_rao.txt"), report_of(c.want, "0.0000"));
  }
}

TEST(IpcRao, FourCharacterClassesReadTheirMatrixRows124Lower) {
  CurrentTempDir dir;
  std::vector<Class> classes = empty_level3();
  for (const char* code : {"A01B", "A01C", "A01D", "A01F", "A01G", "A01H"}) classes.push_back({code, 0});
  // The six 4-character classes are records 125 to 130.
  classes[124].count = 1;  // record 125
  classes[129].count = 1;  // record 130
  write_vos(classes);
  write_matrix("cos_ipc3", 1, 1, {});
  // Only record 1, field 6 is the pair's entry; its mirror and the diagonal
  // are decoys.
  write_matrix("cos_ipc4", 6, 6, {{{1, 6}, 0.5}, {{6, 1}, 0.9}, {{1, 1}, 1}, {{6, 6}, 1}});
  RecordingErrors errors;
  Diversity run(errors);
  // No error is reported because field 6 exists and is numeric. The value is 2 x 0.5 x 0.5 x (1 -
  // 0.5) = 0.25, from record 125 - 124 = 1 and field 130 - 124 = 6.
  EXPECT_TRUE(errors.seen.empty());
  EXPECT_EQ(dir.read("ipc_rao.txt"), report_of("0.0000", "0.2500"));
}

TEST(IpcRao, MatrixTooSmallForTheClasses) {
  CurrentTempDir dir;
  // Class rows 2 and 3: the one-record matrix has no row 2, so the pair reads
  // the blank record and its similarity is 0, without a message.
  write_vos({{"A01", 0}, {"A21", 1}, {"A22", 1}});
  // The 0.9 at record 1, field 3 is never read, since the pair's row is 2. The value is 2 x 0.5 x
  // 0.5 x 1 = 0.5.
  write_matrix("cos_ipc3", 1, 3, {{{1, 3}, 0.9}});
  write_matrix("cos_ipc4", 1, 1, {});
  RecordingErrors errors;
  Diversity run(errors);
  EXPECT_TRUE(errors.seen.empty());
  EXPECT_EQ(dir.read("ipc_rao.txt"), report_of("0.5000", "0.0000"));
}

TEST(IpcRao, MissingOrTextFieldIsThePlatformsErrorAndCountsAsSimilarity0) {
  struct Case {
    const char* what;
    int fields;
    std::vector<int> text_fields;
    std::string subject;
  };
  const Case cases[] = {
      {"a field number past the last field", 2, {}, "cos_ipc3.dbf, no field number 3"},
      {"a character field", 3, {3}, "cos_ipc3.dbf, field C3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurrentTempDir dir;
    write_vos({{"A01", 1}, {"A21", 0}, {"A22", 1}});
    // The pair of records 1 and 3 reads record 1, field 3; the 0.9 at field 2 is not its entry.
    write_matrix("cos_ipc3", 3, c.fields, {{{1, 2}, 0.9}}, c.text_fields);
    write_matrix("cos_ipc4", 1, 1, {});
    RecordingErrors errors;
    Diversity run(errors);
    // There is only one pair with non-zero counts, so there is only one report.
    ASSERT_EQ(errors.seen.size(), 1u);
    EXPECT_EQ(errors.seen[0].message, "only dates or numerics can be added to numerics");
    EXPECT_EQ(errors.seen[0].subject, c.subject);
    // After Ignore the pair counts with similarity 0: 2 x 0.5 x 0.5 x 1.
    EXPECT_EQ(dir.read("ipc_rao.txt"), report_of("0.5000", "0.0000"));
  }

  // A 4-character class stored among the first 124 records: its matrix row
  // and field number are 0 or less.
  CurrentTempDir dir;
  // Both codes are records 1 and 2 of vos, so the row is 1 - 124 = -123 and the field is 2 - 124 =
  // -122.
  write_vos({{"A01B", 1}, {"A01C", 1}});
  write_matrix("cos_ipc3", 1, 1, {});
  write_matrix("cos_ipc4", 2, 2, {{{1, 2}, 0.9}});
  RecordingErrors errors;
  Diversity run(errors);
  ASSERT_EQ(errors.seen.size(), 1u);
  EXPECT_EQ(errors.seen[0].subject, "cos_ipc4.dbf, no field number -122");
  EXPECT_EQ(dir.read("ipc_rao.txt"), report_of("0.0000", "0.5000"));
}

TEST(IpcRao, ReportReplacesAnEarlierOneAndShowsTheSameLines) {
  CurrentTempDir dir;
  // The earlier report is longer than the new one, so the exact size of 147 bytes shows that it
  // was replaced, not overwritten in place.
  dir.write("ipc_rao.txt", std::string(500, 'x'));
  std::vector<Class> classes = empty_level3();
  classes[0] = {"A01", 1};
  classes[1] = {"A21", 1};
  classes.push_back({"A01B", 3});
  classes.push_back({"A01C", 1});
  write_vos(classes);
  write_matrix("cos_ipc3", 2, 2, {});
  // At level 4, records 125 and 126 have counts 3 and 1, read at row 1, field 2: 2 x 0.75 x 0.25 x
  // (1 - 1/3) = 0.25. At level 3 the blank matrix gives 2 x 0.5 x 0.5 x 1 = 0.5.
  write_matrix("cos_ipc4", 2, 2, {{{1, 2}, 1.0 / 3}});
  FailingErrors errors;
  Diversity run(errors);
  std::string report = dir.read("ipc_rao.txt");
  EXPECT_EQ(report, report_of("0.5000", "0.2500"));
  EXPECT_EQ(report.size(), 147u);
  std::string screen = run.screen();
  // The screen shows the same two lines that the file holds.
  EXPECT_NE(screen.find(kLine3 + "0.5000\n" + kLine4 + "0.2500\n"), std::string::npos) << screen;
}

TEST(IpcRao, QuitDuringTheComputationLeavesTheEarlierReport) {
  CurrentTempDir dir;
  dir.write("ipc_rao.txt", "earlier");
  write_vos({{"A01", 1}, {"A21", 1}});
  write_matrix("cos_ipc3", 2, 1, {});
  write_matrix("cos_ipc4", 1, 1, {});
  std::FILE* in = std::tmpfile();
  // The only input is "q", and ipc_rao is expected to end with RunEnded before the report is
  // written.
  std::fputs("q", in);
  std::rewind(in);
  std::FILE* out = std::fopen("/dev/null", "w");
  auto console = p::Console::make_headless(in, out);
  p::ConsoleErrorHandler errors(*console);
  p::Workspace tables(errors, p::FileSystem::posix());
  p::Shell shell(p::FileSystem::posix(), errors, nullptr);
  p::Notices notices;
  p::Env env{*console, errors, p::FileSystem::posix(), shell, notices};
  EXPECT_THROW(ipc_rao(env, {.matrix3 = tables.area(1), .matrix4 = tables.area(2), .classes = tables.area(3)}),
               p::RunEnded);
  // The report is opened only after both levels are computed, so the earlier text is still there.
  EXPECT_EQ(dir.read("ipc_rao.txt"), "earlier");
  // The work areas are closed before the console and its streams go.
  tables.close_all();
  console.reset();
  std::fclose(in);
  std::fclose(out);
}

}  // namespace
