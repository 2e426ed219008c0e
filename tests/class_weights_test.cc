// Class weights and their output files, run end to end: the class table is
// built here, the pages give the international class rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/table.h"
#include "platform/text.h"
#include "tests/support/errors.h"
#include "tests/support/numbered.h"
#include "tests/support/program.h"
#include "tests/support/tables.h"

namespace {

namespace p = patmap::platform;
using patmap::testing::FailingErrors;
using patmap::testing::numbered;
using patmap::testing::page_of;
using patmap::testing::read_table;
using patmap::testing::run_program;
using patmap::testing::TempDir;

// Opening line of vos3.txt and vos4.txt; in the first test labels.txt holds only an empty line
// followed by it.
const std::string kHeader = "id,label,x,y,normalized weight,cluster\n";

// Every number is a double so that make_class_table can set all of them through one set_number
// loop.
struct ClassRecord {
  std::string ipc;
  double id;
  std::string label;
  double x, y, weight, count, cluster;
};

// Field positions are relied on below: begin()+3 is X, fields[1] is ID, fields[3] is X. The weight
// is N(4+d,d), with three digits before the point, and d sets the decimals that weights are
// rounded and written with: 2 gives 1.11, 3 gives 0.585, 4 gives 0.0506.
std::vector<p::FieldSpec> class_fields(int weight_decimals) {
  return {{"IPC", 'C', 5, 0},   {"ID", 'N', 3, 0},     {"LABEL", 'C', 20, 0},
          {"X", 'N', 6, 2},     {"Y", 'N', 6, 2},      {"WEIGHT", 'N', 4 + weight_decimals, weight_decimals},
          {"COUNT", 'N', 6, 0}, {"CLUSTER", 'N', 4, 0}};
}

// Writes "ipc.dbf" with `fields` and `records` (fields a record names but the
// table lacks are left out).
void make_class_table(const TempDir& dir, const std::vector<p::FieldSpec>& fields,
                      const std::vector<ClassRecord>& records) {
  FailingErrors errors;
  p::Table::create(p::FileSystem::posix(), dir.file("ipc"), fields, errors);
  p::Table t(errors, p::FileSystem::posix());
  t.open(dir.file("ipc"));
  for (const ClassRecord& r : records) {
    t.append_blank();
    t.set_text("ipc", r.ipc);
    t.set_text("label", r.label);
    // Numbers are set only for fields the table has, so the layout without X still takes the same
    // records; ipc and label are set unconditionally.
    for (auto [name, value] : {std::pair<const char*, double>{"id", r.id},
                               {"x", r.x},
                               {"y", r.y},
                               {"weight", r.weight},
                               {"count", r.count},
                               {"cluster", r.cluster}})
      if (t.field_index(name) >= 0) t.set_number(name, value);
  }
  t.close();
}

// One page whose "International Class:" line gives `classes` as its rows.
std::string class_page(const std::vector<std::string>& classes) {
  // The leading ">" is there because the line is dropped up to its first ">"; the rest splits into
  // rows at each ";".
  std::string line = ">";
  for (std::size_t i = 0; i < classes.size(); ++i) line += (i ? "; " : "") + classes[i];
  // The classes sit on the line right after the marker line; the closing tags after the last class
  // stay out of its row.
  return page_of({"<TR><TD>International Class:</TD>", line + "</TD></TR>"});
}

// `first` followed by `filler` until the page has `rows` rows.
std::vector<std::string> rows_of(const std::string& first, std::size_t rows, const std::string& filler) {
  // resize pads with `filler`: rows_of("G06F 1/00", 200, "X99Z 1/00") gives one G06F row and 199
  // X99Z rows; a `rows` of 0 would drop `first` too.
  std::vector<std::string> out{first};
  out.resize(rows, filler);
  return out;
}

// "ipc|weight|count|label|cluster" of every record of "vos.dbf".
std::vector<std::string> vos_rows(const TempDir& dir) {
  std::vector<std::string> out;
  // Only the numeric fields are trimmed of their padding; ipc and label stay as read_table returns
  // them.
  for (auto& r : read_table(dir.file("vos")))
    out.push_back(r["ipc"] + "|" + p::trim(r["weight"]) + "|" + p::trim(r["count"]) + "|" + r["label"] + "|" +
                  p::trim(r["cluster"]));
  return out;
}

TEST(ClassWeights, WorkedExampleAtBothLevels) {
  TempDir dir;
  // A0 belongs to neither level: in vos.dbf it keeps its count 4, label and cluster, while its
  // stored weight 9.99 comes back as 0.00.
  make_class_table(dir, class_fields(2),
                   {{"A01", 1, "Alpha", 0.5, 1.25, 0, 0, 1},
                    {"B62", 2, "Beta", -1, 0, 0, 0, 2},
                    {"C07", 3, "Gamma", 2, -0.75, 0, 0, 1},
                    {"A01B", 4, "Delta", 0.1, 0.2, 0, 0, 3},
                    {"A01K", 5, "Eps", 0.3, 0.4, 0, 0, 3},
                    {"G06F", 6, "Zeta", 1, 1, 0, 0, 2},
                    {"A0", 7, "Short", 0, 0, 9.99, 4, 5}});  // of neither level
  // The weights are worked in vos.dbf, so ipc.dbf must end byte for byte as it is here.
  const std::string ipc_before = dir.read("ipc.dbf");
  dir.write("p1.htm", class_page({"A01B 1/00", "C07D 201/00"}));
  dir.write("p2.htm", class_page({"A01N 25/00"}));
  dir.write("p3.htm", class_page({"X99Z 1/00", "A01K 5/00"}));  // X99 names no class
  // 200 rows: a share of 1/201 rounds to nothing at 2 decimals
  dir.write("p4.htm", class_page(rows_of("G06F 1/00", 200, "X99Z 1/00")));
  dir.write("vos.dbf", "earlier run");
  dir.write("temp2.txt", "earlier run");

  auto run = run_program(dir, "n\r");
  ASSERT_EQ(run.status, 0) << run.output;

  EXPECT_EQ(dir.read("labels.txt"), "\n" + kHeader);
  // Each class row of a page adds 1/(rows + 1), rounded to the weight's decimals, and the weight
  // is log2(1 + sum). A01: 0.33 + 0.50 + 0.33 = 1.16 from p1, p2, p3, log2(2.16) = 1.11, where the
  // unrounded sum would give 1.12. C07: log2(1.33) = 0.41. The unhit B62 is written at 0.05 with
  // an empty label and cluster 1000.
  EXPECT_EQ(dir.read("vos3.txt"), kHeader +
                                      "1,\"Alpha\",0.50,1.25,1.11,1\r\n"
                                      "2,\"\",-1.00,0.00,0.05,1000\r\n"
                                      "3,\"Gamma\",2.00,-0.75,0.41,1\r\n");
  // After the *Vertices line, one weight per 3-character record in table order.
  EXPECT_EQ(dir.read("ipc3.vec"), "\n*Vertices 124\n1.11\n0.00\n0.41\n");
  // Ids of the classes whose weight is kept, three places wide, with no line end after the last.
  EXPECT_EQ(dir.read("ipc3.cls"), "  1\n  3");

  // A01B and A01K each get 1/3, so log2(1.33) = 0.41; G06F's 1/201 rounds to 0.00, so it is
  // written like an unhit class although its count is 1.
  EXPECT_EQ(dir.read("vos4.txt"), kHeader +
                                      "4,\"Delta\",0.10,0.20,0.41,3\r\n"
                                      "5,\"Eps\",0.30,0.40,0.41,3\r\n"
                                      "6,\"\",1.00,1.00,0.05,1000\r\n");
  EXPECT_EQ(dir.read("ipc4.vec"), "\n*Vertices 630\n0.41\n0.41\n0.00\n");
  EXPECT_EQ(dir.read("ipc4.cls"), "  4\n  5");

  EXPECT_EQ(vos_rows(dir), (std::vector<std::string>{"A01|1.11|3|Alpha|1", "B62|0.00|0||1000", "C07|0.41|1|Gamma|1",
                                                     "A01B|0.41|1|Delta|3", "A01K|0.41|1|Eps|3", "G06F|0.00|1||1000",
                                                     "A0|0.00|4|Short|5"}));
  EXPECT_EQ(dir.read("ipc.dbf"), ipc_before);
  EXPECT_TRUE(dir.exists("ipc.idx"));
  EXPECT_EQ(dir.read("temp.txt"), "\n  4\n  5");  // the last work file: the 4-character ids
  EXPECT_FALSE(dir.exists("temp2.txt"));
  for (const char* shown : {"*Vertices 124", "*Vertices 630", "normalized weight"})
    EXPECT_NE(run.output.find(shown), std::string::npos) << shown;
}

TEST(ClassWeights, LookupRulesThresholdsAndLabels) {
  TempDir dir;
  // Counts add to the stored count: Q02 starts at 3 and gains its two rows to reach 5, and the
  // unhit M01 keeps 5. Weights start again from 0, so A0123's stored 1.5 reads 0.000.
  make_class_table(dir, class_fields(3),
                   {{"H01", 7, "Abcdef gh", 0, 0, 0, 0, 1},
                    {"Q02", 123, "Say \"hi\", x\x1Ay", 0, 0, 0, 3, 2},
                    {"H01", 9, "Twin", 0, 0, 0, 0, 6},  // same code: only the first is hit
                    {"K05", 10, "Kay", 0, 0, 0, 0, 3},
                    {"K06", 11, "Kix", 0, 0, 0, 0, 4},
                    {"M01", 12, "Never", 0, 0, 0, 5, 7},
                    {"H01L", 20, "Hol", 0, 0, 0, 0, 8},
                    {"Q01B", 21, "Qob", 0, 0, 0, 0, 5},
                    {"A0123", 30, "Long", 0, 0, 1.5, 2, 9}});
  const std::vector<std::vector<std::string>> pages = {
      {"H01 5/00"},                      // one row: +0.5; its blank 4th character hits no 4-character class
      {"Q02A 1/00", "Q02B 2/00"},        // the same class twice: two shares of 1/3
      {"Q01B 3/00"},                     // no class Q01 at the 3-character level
      rows_of("K05A 1/00", 27, "Z99Z"),  // 1/28 -> 0.036 -> 0.051: kept
      rows_of("K06A 1/00", 55, "Z99Z"),  // 1/56 -> 0.018
      rows_of("K06A 1/00", 57, "Z99Z"),  // + 1/58 -> 0.035 -> 0.050: zeroed
  };
  for (std::size_t i = 0; i < pages.size(); ++i)
    dir.write(numbered("p", static_cast<long long>(i) + 1, ".htm"), class_page(pages[i]));

  auto run = run_program(dir, "n\r");
  ASSERT_EQ(run.status, 0) << run.output;

  // The first ten bytes lose their trailing blank, the label its byte 26.
  EXPECT_EQ(dir.read("vos3.txt"), kHeader +
                                      "7,\"Abcdefgh\",0.00,0.00,0.585,1\r\n"
                                      "123,\"Say \"hi\", x y\",0.00,0.00,0.736,2\r\n"
                                      "9,\"\",0.00,0.00,0.050,1000\r\n"
                                      "10,\"Kay\",0.00,0.00,0.051,3\r\n"
                                      "11,\"Kix\",0.00,0.00,0.050,4\r\n"
                                      "12,\"\",0.00,0.00,0.050,1000\r\n");
  // H01 gets one row of a one-row page, log2(1.5) = 0.585; Q02 gets 0.333 + 0.333 = 0.666,
  // log2(1.666) = 0.736; the twin H01, K06 and M01 read 0.000, K06 because its 0.050 is under
  // 0.051.
  EXPECT_EQ(dir.read("ipc3.vec"), "\n*Vertices 124\n0.585\n0.736\n0.000\n0.051\n0.000\n0.000\n");
  EXPECT_EQ(dir.read("ipc3.cls"), "  7\n123\n 10");
  // "H01 5/00" has a blank fourth character, so H01L is unhit and written at 0.050 with an empty
  // label and cluster 1000.
  EXPECT_EQ(dir.read("vos4.txt"), kHeader +
                                      "20,\"\",0.00,0.00,0.050,1000\r\n"
                                      "21,\"Qob\",0.00,0.00,0.585,5\r\n");
  EXPECT_EQ(dir.read("ipc4.vec"), "\n*Vertices 630\n0.000\n0.585\n");
  EXPECT_EQ(dir.read("ipc4.cls"), " 21");

  EXPECT_EQ(vos_rows(dir), (std::vector<std::string>{"H01|0.585|1|Abcdef gh|1", "Q02|0.736|5|Say \"hi\", x\x1Ay|2",
                                                     "H01|0.000|0||1000", "K05|0.051|1|Kay|3", "K06|0.000|2|Kix|4",
                                                     "M01|0.000|5||1000", "H01L|0.000|0||1000", "Q01B|0.585|1|Qob|5",
                                                     "A0123|0.000|2|Long|9"}));
}

TEST(ClassWeights, NoClassRowsAndALevelWithoutRecords) {
  TempDir dir;
  make_class_table(dir, class_fields(2), {{"A01", 7, "Alpha", 0, 0, 0, 2, 1}, {"B62", 123, "Beta", 0, 0, 0, 0, 2}});
  // A page without the marker gives no class rows, so every weight is 0.
  dir.write("p1.htm", page_of({"no classes here"}));
  // With no 4-character record these come back holding just the header, the *Vertices line, or
  // nothing.
  for (const char* earlier : {"vos4.txt", "ipc4.vec", "ipc4.cls"}) dir.write(earlier, "earlier run");

  auto run = run_program(dir, "n\r");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(dir.read("vos3.txt"), kHeader + "7,\"\",0.00,0.00,0.05,1000\r\n123,\"\",0.00,0.00,0.05,1000\r\n");
  EXPECT_EQ(dir.read("ipc3.vec"), "\n*Vertices 124\n0.00\n0.00\n");
  EXPECT_EQ(dir.read("ipc3.cls"), "");
  EXPECT_EQ(dir.read("vos4.txt"), kHeader);
  EXPECT_EQ(dir.read("ipc4.vec"), "\n*Vertices 630\n");
  EXPECT_TRUE(dir.exists("ipc4.cls"));
  EXPECT_EQ(dir.read("ipc4.cls"), "");
  EXPECT_EQ(dir.read("temp.txt"), "");
  EXPECT_EQ(vos_rows(dir), (std::vector<std::string>{"A01|0.00|2||1000", "B62|0.00|0||1000"}));
}

TEST(ClassWeights, AMissingFieldIsThePlatformsError) {
  std::vector<p::FieldSpec> without_x = class_fields(2);
  without_x.erase(without_x.begin() + 3);
  const std::vector<ClassRecord> records = {{"A01", 1, "Alpha", 0, 0.5, 0, 0, 1}};

  // Ignore, once per level: the map file goes on without the field.
  TempDir dir;
  make_class_table(dir, without_x, records);
  dir.write("p1.htm", class_page({"A01B 1/00"}));
  auto run = run_program(dir, "n\rii");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("unknown field"), std::string::npos) << run.output;
  // Without X the line has five values. Its weight 0.58 comes from one row of a one-row page:
  // log2(1.5) = 0.585, written at 2 decimals.
  EXPECT_EQ(dir.read("vos3.txt"), kHeader + "1,\"Alpha\",0.50,0.58,1\r\n");
  EXPECT_EQ(dir.read("ipc3.cls"), "  1");

  // Quit ends the run there.
  TempDir quit;
  make_class_table(quit, without_x, records);
  quit.write("p1.htm", class_page({"A01B 1/00"}));
  run = run_program(quit, "n\rq");
  // After vos.dbf was made and before vos3.txt.
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("unknown field"), std::string::npos) << run.output;
  EXPECT_TRUE(quit.exists("vos.dbf"));  // the weights were under way
  EXPECT_FALSE(quit.exists("vos3.txt"));
}

TEST(ClassWeights, NumbersStoredWiderThanTheirFieldAreWrittenWhole) {
  // Another tool stored 123456.7 in x of N(8,3) and 1e10 in id of N(4): the
  // stored text fits, its rendering at the field's decimals does not.
  TempDir dir;
  std::vector<p::FieldSpec> fields = class_fields(2);
  fields[1] = {"ID", 'N', 4, 0};
  fields[3] = {"X", 'N', 8, 3};
  make_class_table(dir, fields, {{"A01", 9999, "Alpha", 1.5, 0, 0, 0, 1}});
  std::string bytes = dir.read("ipc.dbf");
  // Each text is replaced by one of equal length, so no field shifts.
  for (auto [from, to] : {std::pair<std::string, std::string>{"9999", "1e10"}, {"   1.500", "123456.7"}}) {
    std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, from.size(), to);
  }
  dir.write("ipc.dbf", bytes);
  dir.write("p1.htm", class_page({"A01B 1/00"}));

  auto run = run_program(dir, "n\r");
  ASSERT_EQ(run.status, 0) << run.output;
  // Id and x keep all their digits, x still at its 3 decimals.
  EXPECT_EQ(dir.read("vos3.txt"), kHeader + "10000000000,\"Alpha\",123456.700,0.00,0.58,1\r\n");
  EXPECT_EQ(dir.read("ipc3.cls"), "10000000000");
}

TEST(ClassWeights, ZeroingThresholdIsBelowPoint051NotPoint05) {
  // With 4 decimals a class hit once from a page of 27 rows weighs
  // log2(1 + 1/28) = 0.0506: above 0.05, yet zeroed and not listed.
  TempDir dir;
  make_class_table(dir, class_fields(4), {{"K05", 1, "Kay", 0, 0, 0, 0, 3}, {"K06", 2, "Kix", 0, 0, 0, 0, 4}});
  dir.write("p1.htm", class_page(rows_of("K05A 1/00", 27, "Z99Z")));
  dir.write("p2.htm", class_page({"K06A 1/00"}));
  auto run = run_program(dir, "n\r");
  ASSERT_EQ(run.status, 0) << run.output;
  // The map keeps 0.0506 with Kay's label and cluster; only the .vec file and the .cls list treat
  // it as 0.
  EXPECT_EQ(dir.read("vos3.txt"), kHeader +
                                      "1,\"Kay\",0.00,0.00,0.0506,3\r\n"
                                      "2,\"Kix\",0.00,0.00,0.5850,4\r\n");
  EXPECT_EQ(dir.read("ipc3.vec"), "\n*Vertices 124\n0.0000\n0.5850\n");
  EXPECT_EQ(dir.read("ipc3.cls"), "  2");
}

}  // namespace
