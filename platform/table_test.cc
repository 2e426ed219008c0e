/*
 * Checks the table engine and its work areas against dBASE III files built byte by byte in this
 * test, using an in-memory file system that some tests wrap to inject read failures or power cuts.
 * Each test makes a table with Table::create or from structure rows, and opens it in a Table bound
 * to an error sink and a file system. It then changes records through append_blank and the set_
 * methods, and compares file bytes, values or reported errors. Records may stay in memory until
 * flush, write_back, close or destruction, so most byte checks come after one of these. Tests that
 * change the global record cache limit set it back before they end.
 */
#include "platform/table.h"
#include "platform/workspace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/dbf_file.h"
#include "tests/support/bytes.h"
#include "tests/support/errors.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/file_checks.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/numbered.h"

using namespace patmap::platform;
using namespace patmap::testing;
using namespace std::string_literals;

namespace {

// One field descriptor as the file stores it: width_byte and decimals_byte are the raw bytes at
// offsets 16 and 17, so a wide character field is given here with its width split over both.
struct Desc {
  std::string name;
  char type;
  int width_byte;
  int decimals_byte;
};

// A table file's bytes in the dBASE III file layout, written here
// independently of the engine; the date of the last update is `date` (years
// since 1900, month, day), 0 0 0 by default.
std::string dbf_bytes(unsigned version, const std::vector<Desc>& fields, int record_length,
                      const std::vector<std::string>& records, const std::string& date = std::string(3, '\0')) {
  // The 32-byte file header. Byte 0 is the version, which these tests give as 0x03 for tables
  // without a memo field and 0x83 for tables with one; bytes 1 to 3 hold the update date.
  std::string h(32, '\0');
  h[0] = static_cast<char>(version);
  h.replace(1, 3, date);
  // The header length counts the file header, one 32-byte descriptor per field and the 0x0D
  // terminator. One field gives 32 * 2 + 1 = 65, the offset the pack test uses.
  std::size_t count = records.size(), header = 32 * (fields.size() + 1) + 1;
  // The record count, as four little-endian bytes at offsets 4 to 7.
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  // The header length and then the record length, each as two little-endian bytes, at offsets 8
  // and 10. record_length includes the flag byte that starts each record.
  h[8] = static_cast<char>(header & 0xFF);
  h[9] = static_cast<char>(header >> 8);
  h[10] = static_cast<char>(record_length & 0xFF);
  h[11] = static_cast<char>(record_length >> 8);
  for (const Desc& d : fields) {
    std::string desc(32, '\0');
    // The name starts at offset 0 and is followed by NULs; the type letter goes at 11.
    desc.replace(0, d.name.size(), d.name);
    desc[11] = d.type;
    desc[16] = static_cast<char>(d.width_byte);
    desc[17] = static_cast<char>(d.decimals_byte);
    h += desc;
  }
  // 0x0D closes the descriptors. The records follow as given, each already holding its flag byte,
  // and one 0x1A ends the file even when there are no records.
  h += '\x0D';
  for (const std::string& r : records) h += r;
  h += '\x1A';
  return h;
}

// The structure rows of a table, as the program writes them.
struct Row {
  // A structure row, with name and type as the program writes them, in either case. A len below 0
  // also leaves field_len blank, because write_rows only sets numbers that are 0 or more.
  std::string name, type;
  int len;
  int dec;  // -1: left blank
};

// Appends one record of the structure table for each row and sets its columns by name. t must
// already have the structure table open, as it does after create_structure.
void write_rows(Table& t, const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    t.append_blank();
    t.set_text("field_name", r.name);
    t.set_text("field_type", r.type);
    if (r.len >= 0) t.set_number("field_len", r.len);
    if (r.dec >= 0) t.set_number("field_dec", r.dec);
  }
}

// Rows for a table of 15 fields. The memo row leaves its length blank, yet the created table still
// gives it a width of 10, which makes each record 1 + 763 = 764 bytes.
const std::vector<Row> kTiRows = {{"nr", "c", 10, -1},     {"patnr", "c", 15, -1}, {"ti", "c", 254, -1},
                                  {"year", "n", 4, -1},    {"date", "c", 40, -1},  {"abs", "m", -1, -1},
                                  {"applnr", "c", 10, -1}, {"filed", "c", 18, -1}, {"tc", "n", 2, -1},
                                  {"nrinv", "n", 3, 0},    {"nrass", "n", 3, 0},   {"address", "c", 254, -1},
                                  {"city", "c", 60, -1},   {"zip", "c", 20, -1},   {"country", "c", 60, -1}};

// Makes a table from structure rows, the way the program does.
void make_table(Table& t, const std::string& name, const std::vector<Row>& rows) {
  // The structure table is temp.dbf. create_from_structure reads its rows and leaves t open on the
  // new table, as the first test checks with name().
  t.create_structure("temp");
  write_rows(t, rows);
  t.create_from_structure(name);
}

}  // namespace

// --- files ---------------------------------------------------------------------

TEST(TableFiles, StructureTableAndCreatedTablesAreDbaseThreeFiles) {
  MemoryFileSystem files;
  RecordingErrors errors;
  // Every header the table writes, when it creates a file and when it counts
  // new records, carries the clock's day: years since 1900, month, day.
  FixedClock clock({2031, 12, 25});
  // The date bytes expected in every header written in this test.
  const std::string date = "\x83\x0c\x19";
  Table t(errors, files, clock);
  // The structure table's four columns make records of 1 + 10 + 1 + 3 + 4 = 19 bytes.
  t.create_structure("temp");
  EXPECT_EQ(
      files.read("temp.dbf"),
      dbf_bytes(
          0x03,
          {{"FIELD_NAME", 'C', 10, 0}, {"FIELD_TYPE", 'C', 1, 0}, {"FIELD_LEN", 'N', 3, 0}, {"FIELD_DEC", 'N', 4, 0}},
          19, {}, date));
  // Decimals 30 is the high byte of the width: 30 * 256 + 10 = 7690.
  write_rows(t, {{"line", "c", 10, 30}});
  // flush puts the appended row in the file, so the expected bytes hold one record.
  t.flush();
  EXPECT_EQ(
      files.read("temp.dbf"),
      dbf_bytes(
          0x03,
          {{"FIELD_NAME", 'C', 10, 0}, {"FIELD_TYPE", 'C', 1, 0}, {"FIELD_LEN", 'N', 3, 0}, {"FIELD_DEC", 'N', 4, 0}},
          19, {" line      c 10  30"}, date));
  t.create_from_structure("data");
  ASSERT_TRUE(t.is_open());
  EXPECT_EQ(t.name(), "data");
  // The 7690-wide field keeps the high byte of its width in the decimals byte.
  EXPECT_EQ(files.read("data.dbf"), dbf_bytes(0x03, {{"LINE", 'C', 10, 30}}, 7691, {}, date));
  // field() counts from 0, while field_name counts from 1.
  EXPECT_EQ(t.field(0).width, 7690);
  // The table has no memo field, so no memo file is made.
  EXPECT_FALSE(files.exists("data.dbt"));
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
}

TEST(TableFiles, TableWithMemoGetsANewMemoFileReplacingTheOldOne) {
  MemoryFileSystem files;
  RecordingErrors errors;
  // The stale memo file is not reused; the new one starts over at 4 bytes.
  files.write("ti.dbt", std::string(5000, 'x'));  // left by an earlier run; only ti.dbf was erased
  Table t(errors, files);
  make_table(t, "ti", kTiRows);
  std::string ti = files.read("ti.dbf");
  EXPECT_EQ(without_date(ti), dbf_bytes(0x83,
                                        {{"NR", 'C', 10, 0},
                                         {"PATNR", 'C', 15, 0},
                                         {"TI", 'C', 254, 0},
                                         {"YEAR", 'N', 4, 0},
                                         {"DATE", 'C', 40, 0},
                                         {"ABS", 'M', 10, 0},
                                         {"APPLNR", 'C', 10, 0},
                                         {"FILED", 'C', 18, 0},
                                         {"TC", 'N', 2, 0},
                                         {"NRINV", 'N', 3, 0},
                                         {"NRASS", 'N', 3, 0},
                                         {"ADDRESS", 'C', 254, 0},
                                         {"CITY", 'C', 60, 0},
                                         {"ZIP", 'C', 20, 0},
                                         {"COUNTRY", 'C', 60, 0}},
                                        764, {}));
  // A new memo file holds only its four-byte next free block number, 1. Block 0 stays for the
  // header.
  EXPECT_EQ(files.read("ti.dbt"), "\x01\0\0\0"s);

  // The first abstract of 600 characters stands at byte 512, 0x1A at 1112; the header then names block 3.
  std::string abstract(600, 'a');
  abstract[0] = 'A';
  t.append_blank();
  t.set_text("nr", "n1");
  t.set_memo("abs", abstract);
  t.append_blank();
  t.set_memo("abs", std::string(511, 'b'));  // with its 0x1A, exactly one block
  t.append_blank();
  t.set_memo("abs", "  ");  // all blank: the field stays blank
  t.append_blank();
  t.set_memo("abs", "cut\0here"s);  // stored up to the NUL
  t.close();
  std::string dbt = files.read("ti.dbt");
  // Blocks 1 and 2 hold the 601 bytes of the first text, and block 3 holds the second. The last
  // text ends the file without padding, so the size is 2048 + 4 bytes.
  ASSERT_EQ(dbt.size(), 3u * 512 + 512 + 4);
  // The last text took block 4, so the next free block is 5.
  EXPECT_EQ(le32_at(dbt, 0), 5u);
  EXPECT_EQ(dbt.substr(512, 600), abstract);
  EXPECT_EQ(byte_at(dbt, 1112), 0x1Au);
  // When another text follows, the rest of a text's last block is filled with NULs.
  EXPECT_EQ(dbt.substr(1113, 1536 - 1113), std::string(1536 - 1113, '\0'));
  EXPECT_EQ(dbt.substr(1536, 512), std::string(511, 'b') + "\x1A");
  EXPECT_EQ(dbt.substr(2048), "cut\x1A");

  ti = files.read("ti.dbf");
  // The header has 15 descriptors: 32 * 16 + 1 = 513 bytes. The memo field begins 324 bytes into a
  // record, after the flag and fields of 10, 15, 254, 4 and 40 bytes.
  const std::size_t header = 32 * 16 + 1, abs_offset = 1 + 10 + 15 + 254 + 4 + 40;
  // A memo field holds its block number right-aligned in 10 characters; the all-blank text left
  // its field blank.
  EXPECT_EQ(ti.substr(header + abs_offset, 10), "         1");
  EXPECT_EQ(ti.substr(header + 764 + abs_offset, 10), "         3");
  EXPECT_EQ(ti.substr(header + 2 * 764 + abs_offset, 10), "          ");
  EXPECT_EQ(ti.substr(header + 3 * 764 + abs_offset, 10), "         4");
  // Four records and the 0x1A end marker.
  EXPECT_EQ(ti.size(), header + 4 * 764 + 1);
  EXPECT_EQ(ti.back(), '\x1A');

  // Reopening reads each text back from the block its record names.
  t.open("ti");
  EXPECT_EQ(t.text("abs"), abstract);
  t.skip();
  EXPECT_EQ(t.text("abs"), std::string(511, 'b'));
  t.skip();
  // A blank memo field reads as an empty string, not as blanks.
  EXPECT_EQ(t.text("abs"), "");
  t.skip();
  EXPECT_EQ(t.text_view("abs"), "cut");
  // A second write of the same record appends a new text.
  t.set_memo("abs", "again");
  EXPECT_EQ(t.text("abs"), "again");
  t.close();
  // The text "again" took block 5, so the next free block is 6; block 4 stays in the file unused.
  EXPECT_EQ(le32_at(files.read("ti.dbt"), 0), 6u);
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
}

TEST(TableFiles, StructureRowsGiveTypesWidthsAndNames) {
  MemoryFileSystem files;
  RecordingErrors errors;
  Table t(errors, files);
  // Type letters are accepted in either case. A memo row's length and decimals become 10 and 0,
  // while numeric rows keep their decimals.
  make_table(t, "words",
             {{"word", "c", 80, -1},
              {"varname", "C", 10, -1},
              {"patcount", "n", 6, 0},
              {"wordcount", "n", 6, 0},
              {"fwordcount", "N", 10, 5},
              {"fullref", "m", 99, 7}});
  EXPECT_EQ(without_date(files.read("words.dbf")), dbf_bytes(0x83,
                                                             {{"WORD", 'C', 80, 0},
                                                              {"VARNAME", 'C', 10, 0},
                                                              {"PATCOUNT", 'N', 6, 0},
                                                              {"WORDCOUNT", 'N', 6, 0},
                                                              {"FWORDCOUNT", 'N', 10, 5},
                                                              {"FULLREF", 'M', 10, 0}},
                                                             1 + 80 + 10 + 6 + 6 + 10 + 10, {}));
  // A bad row is reported and left out.
  t.create_structure("temp");
  // Row 2 has an unknown type and row 3 a width of 0. Each is reported with its record in
  // temp.dbf, and only row 1 becomes a field.
  write_rows(t, {{"a", "c", 5, -1}, {"b", "x", 5, -1}, {"c", "c", 0, -1}});
  t.create_from_structure("bad");
  ASSERT_EQ(errors.seen.size(), 2u) << errors.messages();
  EXPECT_NE(errors.seen[0].subject.find("temp.dbf, record 2"), std::string::npos);
  EXPECT_NE(errors.seen[1].subject.find("temp.dbf, record 3"), std::string::npos);
  EXPECT_EQ(t.field_count(), 1);
  // field_name counts from 1 and returns the name in capitals.
  EXPECT_EQ(t.field_name(1), "A");
}

// --- values --------------------------------------------------------------------

TEST(TableValues, TextsArePaddedAndTooWideTextsAreCutAfterTheError) {
  MemoryFileSystem files;
  RecordingErrors errors;
  // Table::create writes the file directly from descriptors and reports to the errors passed to
  // it. The Table then opens the file by name, without the extension.
  Table::create(files, "t", {{"nr", 'C', 10, 0}, {"name", 'C', 5, 0}}, errors);
  Table t(errors, files);
  t.open("t");
  t.append_blank();
  // Field names match in any case.
  t.set_text("NR", "n1");
  t.set_text("name", "abc       ");  // blanks past the width are dropped silently
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
  // text returns the field padded to its width, while text_view drops the trailing blanks.
  EXPECT_EQ(t.text("nr"), "n1        ");
  EXPECT_EQ(t.text_view("Nr"), "n1");
  t.set_text("name", "abcdefg");
  ASSERT_EQ(errors.seen.size(), 1u);
  EXPECT_EQ(errors.seen[0].message, "value too wide for its field");
  // The record and the value, so that the user can find where it came from.
  EXPECT_EQ(errors.seen[0].subject, "t.dbf, record 1, field NAME: \"abcdefg\"");
  // A too-wide text is reported first and then stored cut to the field's 5 characters.
  EXPECT_EQ(t.text("name"), "abcde");
  t.append_blank();
  t.set_text("name", "a\tb\rcdef" + std::string(100, 'x') + "   ");
  ASSERT_EQ(errors.seen.size(), 2u);
  // Control characters in the quoted value are shown as a backslash, x and two hex digits. Only
  // the first 60 characters are shown before the ellipsis: the 8 characters up to "cdef" plus 52
  // x.
  EXPECT_EQ(errors.seen[1].subject, "t.dbf, record 2, field NAME: \"a\\x09b\\x0Dcdef" + std::string(52, 'x') + "...\"");

  errors.seen.clear();
  // An unknown field reads as empty. It is reported with the table and field name only, because no
  // record is involved.
  EXPECT_EQ(t.text("nope"), "");
  ASSERT_EQ(errors.seen.size(), 1u);
  EXPECT_EQ(errors.seen[0].subject, "t.dbf, field NOPE");
  // field_name takes 1 to field_count and returns an empty string outside that range. field_index
  // counts from 0 and returns -1 for a name that matches no field.
  EXPECT_EQ(t.field_name(2), "NAME");
  EXPECT_EQ(t.field_name(3), "");
  EXPECT_EQ(t.field_name(0), "");
  EXPECT_EQ(t.field_index("name"), 1);
  EXPECT_EQ(t.field_index(""), -1);
}

TEST(TableValues, NumbersAreStoredRoundedAndTooWideNumbersLeaveTheFieldBlank) {
  MemoryFileSystem files;
  RecordingErrors errors;
  Table::create(files, "t", {{"fwordcount", 'N', 10, 5}, {"year", 'N', 4, 0}}, errors);
  Table t(errors, files);
  t.open("t");
  t.append_blank();
  EXPECT_EQ(t.number("year"), 0);  // blank reads as 0
  EXPECT_EQ(t.text("year"), "    ");
  // Each store rounds to the 5 decimals, giving 0.33333, then 0.66666, then 0.99999, so the total
  // never reaches 1.
  for (int i = 0; i < 3; ++i) t.set_number("fwordcount", t.number("fwordcount") + 1.0 / 3);
  EXPECT_EQ(t.text("fwordcount"), "   0.99999");
  EXPECT_DOUBLE_EQ(t.number("fwordcount"), 0.99999);
  t.set_number("year", 2002);
  EXPECT_EQ(t.text("year"), "2002");
  // -0.2 rounds to 0 at no decimals and is stored without a minus sign.
  t.set_number("year", -0.2);
  EXPECT_EQ(t.text("year"), "   0");
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
  // 10000 needs 5 characters in a field 4 wide. The error is raised, and the field becomes blank
  // rather than cut.
  t.set_number("year", 10000);
  ASSERT_EQ(errors.seen.size(), 1u);
  EXPECT_EQ(errors.seen[0].message, "value too wide for its field");
  EXPECT_EQ(errors.seen[0].subject, "t.dbf, record 1, field YEAR: 10000");
  EXPECT_EQ(t.text("year"), "    ");
  // The number as the field would hold it, at its decimals; one without
  // such a rendering in exponent form.
  struct Number {
    std::string field;
    double value;
    std::string shown;
  };
  // 123456.789 at 5 decimals is 12 characters for a width of 10, and -12345.4 at no decimals is 6
  // characters for 4. 1e300 and infinity get the short exponent form.
  const Number numbers[] = {
      {"FWORDCOUNT", 123456.789, "123456.78900"},
      {"YEAR", -12345.4, "-12345"},
      {"FWORDCOUNT", 1e300, "1e+300"},
      {"YEAR", std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const auto& n : numbers) {
    errors.seen.clear();
    t.set_number(n.field, n.value);
    ASSERT_EQ(errors.seen.size(), 1u) << n.shown;
    EXPECT_EQ(errors.seen[0].subject, "t.dbf, record 1, field " + n.field + ": " + n.shown);
  }
  errors.seen.clear();
  // Texts and numbers do not mix.
  t.set_text("year", "12");
  t.set_number(std::string_view("nope"), 1);
  EXPECT_EQ(errors.seen.size(), 2u);
  EXPECT_EQ(t.text("year"), "    ");
}

TEST(TableValues, QuitLeavesTheRecordAsItWas) {
  MemoryFileSystem files;
  // QuittingErrors ends the run with RunEnded at the first error.
  QuittingErrors quit;
  Table::create(files, "t", {{"nr", 'C', 3, 0}, {"n", 'N', 2, 0}}, quit);
  {
    Table t(quit, files);
    t.open("t");
    t.append_blank();
    t.set_text("nr", "abc");
    t.set_number("n", 5);
    // The throw comes before the store, so the record keeps abc and 5.
    EXPECT_THROW(t.set_text("nr", "abcd"), RunEnded);
    EXPECT_THROW(t.set_number("n", 100), RunEnded);
    EXPECT_EQ(t.text("nr"), "abc");
    EXPECT_EQ(t.text("n"), " 5");
  }
  // Leaving the block destroys the table, which writes the record: 1 flag byte + 3 + 2 = 6 bytes.
  EXPECT_EQ(without_date(files.read("t.dbf")), dbf_bytes(0x03, {{"NR", 'C', 3, 0}, {"N", 'N', 2, 0}}, 6, {" abc 5"}));
}

// A record that cannot be read is asked about, and never changed or packed
// away as a blank in its place: after Ignore the file keeps what it held.
TEST(TableValues, ARecordThatCannotBeReadIsNeverWrittenBackAsABlank) {
  struct Case {
    const char* what;
    std::function<void(Table&)> change;
  };
  const Case cases[] = {
      {"a field set", [](Table& t) { t.replace_all([](Table& r) { r.set_number("n", 7); }); }},
      {"every record deleted and packed",
       [](Table& t) {
         t.delete_all();
         t.pack();
       }},
  };
  for (const Case& c : cases) {
    // Each case starts from a new file system holding two records written without error.
    MemoryFileSystem files;
    FailingErrors no_errors;
    Table::create(files, "t", {{"nr", 'C', 3, 0}, {"n", 'N', 2, 0}}, no_errors);
    {
      Table t(no_errors, files);
      t.open("t");
      for (const char* nr : {"abc", "def"}) {
        t.append_blank();
        t.set_text("nr", nr);
        t.set_number("n", 5);
      }
    }
    const std::string before = files.read("t.dbf");
    // Reads fail from the third call on, so the records themselves cannot be read.
    FaultInjectingFileSystem disk(files);
    disk.fail(FsCall::kRead, 3, EIO, /*sticky=*/true);  // the header's two reads go well
    RecordingErrors errors;
    {
      Table t(errors, disk);
      t.open("t");
      // The change runs while record reads fail. Afterwards the file must be unchanged, apart from
      // its date.
      c.change(t);
    }
    ASSERT_FALSE(errors.seen.empty()) << c.what;
    EXPECT_EQ(errors.seen[0].message, "the table file cannot be read") << c.what;
    EXPECT_EQ(without_date(files.read("t.dbf")), without_date(before)) << c.what;
  }
}

// --- position ------------------------------------------------------------------

TEST(TablePosition, PastTheLastRecordEveryFieldReadsBlank) {
  MemoryFileSystem files;
  RecordingErrors errors;
  Table::create(files, "t", {{"line", 'C', 7690, 0}, {"n", 'N', 3, 0}}, errors);
  Table t(errors, files);
  t.open("t");
  // An empty table is past its end from the start, with recno one past the count.
  EXPECT_TRUE(t.eof());
  EXPECT_EQ(t.recno(), 1);
  for (int i = 1; i <= 3; ++i) {
    t.append_blank();
    t.set_text("line", numbered("line ", i));
    t.set_number("n", i);
  }
  t.go_top();
  // skip(2) from record 1 lands on record 3.
  t.skip(2);
  EXPECT_EQ(t.recno(), 3);
  t.skip(3);  // forward from the last record: past the end
  EXPECT_TRUE(t.eof());
  EXPECT_EQ(t.recno(), 4);
  // Past the end, every field reads as blanks of its width, its view reads as empty and numbers
  // read as 0.
  EXPECT_EQ(t.text("line"), std::string(7690, ' '));
  EXPECT_EQ(t.text_view("line"), "");
  EXPECT_EQ(t.number("n"), 0);
  t.skip();
  EXPECT_TRUE(t.eof());
  // A store past the end changes nothing and reports no error, as the error check at the end of
  // the test shows.
  t.set_text("line", "nothing to change");  // no record here
  t.skip(-1);                               // back from the end: the last record
  EXPECT_EQ(t.recno(), 3);
  EXPECT_FALSE(t.eof());
  t.skip(-5);  // back past the first: stays on it
  EXPECT_EQ(t.recno(), 1);
  // go_to outside 1 to record_count puts the table past the end.
  t.go_to(0);
  EXPECT_TRUE(t.eof());
  t.go_to(4);
  EXPECT_TRUE(t.eof());
  t.go_to(2);
  EXPECT_EQ(t.text_view("line"), "line 2");
  // locate stops on a matching record. A search that finds nothing leaves the table past the end.
  EXPECT_TRUE(t.locate([](const Table& r) { return r.number("n") == 2; }));
  EXPECT_EQ(t.recno(), 2);
  EXPECT_FALSE(t.locate([](const Table& r) { return r.number("n") == 9; }));
  EXPECT_TRUE(t.eof());
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
  EXPECT_EQ(t.record_count(), 3);
}

TEST(TablePosition, FilterIsRespectedByMovesSearchesAndSumButNotByGoTo) {
  MemoryFileSystem files;
  RecordingErrors errors;
  Table::create(files, "t", {{"ipc", 'C', 5, 0}, {"count", 'N', 4, 0}}, errors);
  Table t(errors, files);
  t.open("t");
  // The filter below admits only the three-character codes: records 1, 3 and 5.
  const char* codes[] = {"A01", "A01B", "B62", "C07D", "C07"};
  for (int i = 0; i < 5; ++i) {
    t.append_blank();
    t.set_text("ipc", codes[i]);
    t.set_number("count", i + 1);
  }
  t.set_filter([](const Table& r) { return r.text_view("ipc").size() == 3; });
  // sum adds count over the admitted records, 1 + 3 + 5, and leaves the table past the end.
  EXPECT_EQ(t.sum("count"), 1 + 3 + 5);
  EXPECT_TRUE(t.eof());
  t.go_top();
  std::vector<std::int64_t> seen;
  for (; !t.eof(); t.skip()) seen.push_back(t.recno());
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 3, 5}));
  // skip(-1) from past the end goes to the last admitted record.
  t.skip(-1);
  EXPECT_EQ(t.recno(), 5);
  t.go_to(2);  // not admitted, but go_to goes there
  EXPECT_EQ(t.text_view("ipc"), "A01B");
  // From record 2, which is not admitted, skip moves to the next admitted record, 3.
  t.skip();
  EXPECT_EQ(t.recno(), 3);
  EXPECT_TRUE(t.locate([](const Table& r) { return r.text_view("ipc")[0] == 'C'; }));
  EXPECT_EQ(t.recno(), 5);
  int visited = 0;
  // replace_all visits only the admitted records and ends past the end.
  t.replace_all([&](Table& r) {
    ++visited;
    r.set_number("count", 0);
  });
  EXPECT_EQ(visited, 3);
  EXPECT_TRUE(t.eof());
  t.set_filter({});  // no filter
  // With no filter, only records 2 and 4 kept their counts of 2 and 4.
  EXPECT_EQ(t.sum("count"), 2 + 4);
  // The second argument narrows replace_all to the records it accepts, here only record 4.
  t.replace_all([](Table& r) { r.set_number("count", 7); },
                [](const Table& r) { return r.text_view("ipc") == "C07D"; });
  EXPECT_EQ(t.sum("count"), 2 + 7);
  // Nothing admitted: go_top is past the end.
  t.set_filter([](const Table&) { return false; });
  t.go_top();
  EXPECT_TRUE(t.eof());
  t.skip(-1);
  EXPECT_TRUE(t.eof());
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
}

// --- delete and pack -----------------------------------------------------------

TEST(TablePack, PackKeepsTheOrderOfTheRecordsLeft) {
  MemoryFileSystem files;
  RecordingErrors errors;
  // Each record is 1 flag byte + 4 bytes, after a header of 32 * 2 + 1 = 65 bytes.
  Table::create(files, "t", {{"v", 'C', 4, 0}}, errors);
  Table t(errors, files);
  t.open("t");
  for (int i = 1; i <= 5; ++i) {
    t.append_blank();
    t.set_text("v", numbered("r", i));
  }
  t.close();
  t.open("t");
  // Delete records 2 and 4 by hand in the file: a deletion flag of "*".
  t.close();
  std::string bytes = files.read("t.dbf");
  // Offsets 70 and 80 are the flag bytes of records 2 and 4.
  bytes[65 + 5] = '*';  // records of 5 bytes after a header of 65
  bytes[65 + 15] = '*';
  files.write("t.dbf", bytes);
  t.open("t");
  // pack drops the flagged records, keeps the rest in order and puts the table on record 1.
  t.pack();
  EXPECT_EQ(t.record_count(), 3);
  EXPECT_EQ(t.recno(), 1);
  t.close();
  EXPECT_EQ(without_date(files.read("t.dbf")), dbf_bytes(0x03, {{"V", 'C', 4, 0}}, 5, {" r1  ", " r3  ", " r5  "}));

  t.open("t");
  // delete_all and then pack on every record leave only the header and the end marker.
  t.delete_all();
  t.pack();
  EXPECT_EQ(t.record_count(), 0);
  EXPECT_TRUE(t.eof());
  t.close();
  EXPECT_EQ(without_date(files.read("t.dbf")), dbf_bytes(0x03, {{"V", 'C', 4, 0}}, 5, {}));
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
}

TEST(TablePack, AnEmptiedLineTableWritesNoRecords) {
  MemoryFileSystem files;
  RecordingErrors errors;
  Table t(errors, files);
  // One line field 7690 wide, so each record is 7691 bytes.
  make_table(t, "data", {{"line", "c", 10, 30}});
  std::string page;
  // A page of 1000 lines, each ending in CR LF.
  for (int i = 0; i < 1000; ++i) page += numbered("line ", i, "\r\n");
  files.write("p1.txt", page);
  // A 65-byte header. With the 0x1A marker, a table with no records on disk is at most 66 bytes.
  const auto header = 32 * 2 + 1;
  // Three passes show that deleting and packing records that never reached the file does not write
  // them.
  for (int pass = 0; pass < 3; ++pass) {
    t.delete_all();
    t.pack();
    t.import_text("p1.txt");
    EXPECT_EQ(t.record_count(), 1000);
    // Nothing of the 1000 records of 7691 bytes has reached the disk.
    EXPECT_LE(files.read("data.dbf").size(), static_cast<std::size_t>(header + 1));
  }
  // Record 1000 holds the last line, the one written for i = 999.
  t.go_to(1000);
  EXPECT_EQ(t.text_view("line"), "line 999");
  t.delete_all();
  t.pack();
  t.close();
  EXPECT_EQ(without_date(files.read("data.dbf")), dbf_bytes(0x03, {{"LINE", 'C', 10, 30}}, 7691, {}));
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
}

// --- power cuts ----------------------------------------------------------------

// A write-back puts the appended records and their memo texts on the disk, and
// a power cut anywhere in it (a sync stopped halfway included) leaves a sound
// table, whose index file, where one is left, still holds every record.
TEST(TablePowerCut, AWriteBackIsDurableAndEveryCutInItLeavesASoundTable) {
  const std::string text(600, 'm');  // two blocks per text
  // Syncs count from 1. Each pass cuts power at sync n, whole or torn, until write_back finishes
  // without reaching sync n, which ends the test.
  for (long n = 1;; ++n) {
    for (const bool torn : {false, true}) {
      const std::string where = numbered("sync ", n, torn ? ", torn" : "");
      MemoryFileSystem files;
      RecordingErrors errors;
      // Each record is 1 + 200 + 10 = 211 bytes. A 600-character text with its 0x1A takes two
      // 512-byte blocks.
      Table::create(files, "t", {{"k", 'C', 200, 0}, {"m", 'M', 10, 0}}, errors);
      {
        Table t(errors, files);
        t.open("t");
        for (int i = 1; i <= 3; ++i) {
          t.append_blank();
          t.set_text("k", numbered("r", i));
          t.set_memo("m", text);
        }
        // The index on k is built here with no fault, so the later open can use it.
        t.create_index("k", "k", false);
      }
      patmap::testing::FaultInjectingFileSystem disk(files);
      disk.cut_power_at_sync(n, torn);
      bool cut_in_write_back = false;
      {
        Table t(errors, disk);
        t.open("t", {"k"});
        // More than the first 4 KiB of records, so that a torn sync shows.
        for (int i = 4; i <= 40; ++i) {
          t.append_blank();
          t.set_text("k", numbered("r", i));
          t.set_memo("m", text);
        }
        // write_back must make the appended records and texts durable. cut_power_now then drops
        // anything not yet synced.
        t.write_back();
        cut_in_write_back = disk.power_was_cut();
        disk.cut_power_now();
      }
      // The files keep only what had reached the disk when power was cut.
      disk.leave_what_the_cut_left();
      EXPECT_EQ(patmap::testing::unsound_files(files), std::vector<std::string>{}) << where;
      Table t(errors, files);
      // The index is opened only if the cut left one.
      t.open("t", files.exists("k.idx") ? std::vector<std::string>{"k"} : std::vector<std::string>{});
      // When sync n was never reached, all 40 records must be there with their texts. A larger n
      // cannot fall inside write_back either, so the test ends here.
      if (!cut_in_write_back) {
        EXPECT_EQ(t.record_count(), 40);
        t.go_to(40);
        EXPECT_EQ(t.text("m"), text);
        EXPECT_TRUE(errors.seen.empty()) << errors.messages();
        return;
      }
      // A cut inside write_back leaves either the 3 old records or all 40, never a part of the new
      // ones.
      EXPECT_TRUE(t.record_count() == 3 || t.record_count() == 40) << where << ": " << t.record_count();
      EXPECT_TRUE(errors.seen.empty()) << where << ": " << errors.messages();
    }
  }
}

// --- copies --------------------------------------------------------------------

TEST(TableCopy, CopyToWritesEveryAdmittedRecordWithItsMemo) {
  MemoryFileSystem files;
  RecordingErrors errors;
  // Records are 1 + 10 + 10 + 10 = 31 bytes.
  Table::create(files, "lit", {{"nr", 'C', 10, 0}, {"fullref", 'M', 10, 0}, {"refnr", 'N', 10, 0}}, errors);
  Table t(errors, files);
  t.open("lit");
  t.append_blank();
  t.set_text("nr", "n1");
  // 700 characters and the 0x1A fill blocks 1 and 2 of the memo file.
  t.set_memo("fullref", std::string(700, 'x'));
  t.set_number("refnr", 1);
  t.append_blank();
  t.set_text("nr", "n2");
  t.set_number("refnr", 2);
  t.append_blank();
  t.set_text("nr", "n3");
  t.set_memo("fullref", "first text");
  t.set_memo("fullref", "third");  // the earlier text stays unused in the memo file
  t.set_number("refnr", 3);
  // copy_to writes only the texts that records still name, numbered afresh: the 700-character text
  // at block 1 and "third" at block 3, with next free block 4.
  t.copy_to("copy");
  t.set_filter([](const Table& r) { return r.text_view("nr") != "n1"; });
  // With the filter, the copy holds n2 and n3, and "third" moves to block 1 of the new memo file.
  t.copy_to("part");
  t.close();

  const std::vector<Desc> fields = {{"NR", 'C', 10, 0}, {"FULLREF", 'M', 10, 0}, {"REFNR", 'N', 10, 0}};
  // A record: flag, nr padded, memo block right-aligned (0: blank), refnr right-aligned.
  auto row = [](std::string flag, std::string nr, int block, int refnr) {
    auto right = [](std::string v) { return std::string(10 - v.size(), ' ') + v; };
    nr.resize(10, ' ');
    return flag + nr + (block ? right(std::to_string(block)) : std::string(10, ' ')) + right(std::to_string(refnr));
  };
  EXPECT_EQ(without_date(files.read("copy.dbf")),
            dbf_bytes(0x83, fields, 31, {row(" ", "n1", 1, 1), row(" ", "n2", 0, 2), row(" ", "n3", 3, 3)}));
  std::string dbt = files.read("copy.dbt");
  EXPECT_EQ(le32_at(dbt, 0), 4u);
  EXPECT_EQ(dbt.substr(512, 701), std::string(700, 'x') + "\x1A");
  EXPECT_EQ(dbt.substr(1536), "third\x1A");
  EXPECT_EQ(without_date(files.read("part.dbf")),
            dbf_bytes(0x83, fields, 31, {row(" ", "n2", 0, 2), row(" ", "n3", 1, 3)}));
  // The four header bytes and 508 NULs fill block 0; the last text is not padded.
  EXPECT_EQ(files.read("part.dbt"), "\x02\0\0\0"s + std::string(508, '\0') + "third\x1A");

  t.open("part");
  t.go_to(2);
  EXPECT_EQ(t.text("fullref"), "third");
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
}

// With little memory, a record of the copy may go to the file as soon as it
// is appended, and is read back to be filled in: a failure there is told,
// never left as a blank record in the copy.
TEST(TableCopy, ACopyRecordThatCannotBeReadBackIsReported) {
  MemoryFileSystem files;
  FailingErrors no_errors;
  Table::create(files, "t", {{"nr", 'C', 40, 0}}, no_errors);
  {
    Table t(no_errors, files);
    t.open("t");
    // 300 records of 41 bytes make 12300 bytes, more than the 8 KiB cache allowed below.
    for (int i = 1; i <= 300; ++i) {
      t.append_blank();
      t.set_text("nr", numbered("n", i));
    }
  }
  // The cache limit is global, so the old limit is saved and set back before the checks.
  const std::size_t saved = record_cache_limit();
  set_record_cache_limit(8 * 1024);
  FaultInjectingFileSystem disk(files);
  // Only reads of the copy fail; the source table reads normally.
  disk.fail_on("copy.dbf", FsCall::kRead, EIO);
  RecordingErrors errors;
  {
    Table t(errors, disk);
    t.open("t");
    t.copy_to("copy");
  }
  set_record_cache_limit(saved);
  ASSERT_EQ(errors.seen.size(), 1u) << errors.messages();
  EXPECT_EQ(errors.seen[0].message, "the file cannot be written");
  // The subject names the file and gives the system's text for EIO.
  EXPECT_EQ(errors.seen[0].subject, "copy.dbf (Input/output error)");
}

TEST(TableCopy, DelimitedCopyQuotesTextsAndTrimsNumbers) {
  MemoryFileSystem files;
  RecordingErrors errors;
  Table::create(files, "vos", {{"id", 'N', 3, 0}, {"label", 'C', 12, 0}, {"x", 'N', 6, 2}, {"weight", 'N', 6, 2}},
                errors);
  Table t(errors, files);
  t.open("vos");
  struct R {
    int id;
    const char* label;
    double x, w;
  };
  // The rows include a blank label, a negative number, and a text holding quotes and a comma.
  for (R r : {R{1, "Alpha", 0.5, 1.111}, R{2, "", -1, 0.05}, R{123, "a \"q\", b", 2, 0}}) {
    t.append_blank();
    t.set_number("id", r.id);
    t.set_text("label", r.label);
    t.set_number("x", r.x);
    t.set_number("weight", r.w);
  }
  // Fields come in the order asked for, joined by commas, and each line ends in CR LF. Texts are
  // quoted with their trailing blanks dropped, and numbers are trimmed and given at their field's
  // decimals, so 1.111 becomes 1.11.
  t.copy_delimited("temp.txt", {"id", "label", "x", "weight"});
  // Quotes inside a text are written as they are.
  EXPECT_EQ(files.read("temp.txt"), "1,\"Alpha\",0.50,1.11\r\n2,\"\",-1.00,0.05\r\n123,\"a \"q\", b\",2.00,0.00\r\n");
  t.set_filter([](const Table& r) { return r.number("id") > 1; });
  // The filter holds here, and field names match in any case.
  t.copy_delimited("temp.txt", {"label", "ID"});
  EXPECT_EQ(files.read("temp.txt"), "\"\",2\r\n\"a \"q\", b\",123\r\n");
  t.set_filter([](const Table&) { return false; });
  // With nothing admitted, the file is written empty.
  t.copy_delimited("temp.txt", {"id"});
  EXPECT_EQ(files.read("temp.txt"), "");
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
}

TEST(TableCopy, DelimitedCopyRendersNumbersWhateverTheirStoredShape) {
  MemoryFileSystem files;
  RecordingErrors errors;
  Table::create(files, "odd", {{"x", 'N', 6, 2}}, errors);
  {
    Table t(errors, files);
    t.open("odd");
    for (int i = 0; i < 4; ++i) t.append_blank();
    t.close();
  }
  // Other tools store numbers left-aligned, with a plus sign, too wide for the
  // field's decimals, or leave them blank.
  std::string bytes = files.read("odd.dbf");
  // A 65-byte header and 7-byte records. Each replace writes the 6 value bytes that follow a
  // record's flag.
  const std::size_t header = 32 * 2 + 1, record = 7;
  bytes.replace(header + 1, 6, "1.5   ");
  bytes.replace(header + record + 1, 6, " +2.00");
  bytes.replace(header + 2 * record + 1, 6, "      ");
  bytes.replace(header + 3 * record + 1, 6, "1e10  ");
  files.write("odd.dbf", bytes);
  Table t(errors, files);
  t.open("odd");
  t.copy_delimited("temp.txt", {"x"});
  // Each stored shape is read as a number and written at 2 decimals; the blank field gives 0.00.
  EXPECT_EQ(files.read("temp.txt"), "1.50\r\n2.00\r\n0.00\r\n10000000000.00\r\n");
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
}

// --- text import ---------------------------------------------------------------

TEST(TableImport, LinesBecomeRecordsByThePieceRules) {
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> lines;  // what `line` holds, without trailing blanks
  };
  // The line field's width. Longer lines are cut to it without an error.
  const std::string x7690(7690, 'x');
  // The file is read in pieces of at most 8715 bytes, and a piece also ends at a line end. 8713
  // characters with CR LF fill one piece exactly. With 8714 characters, the LF is left alone in a
  // second piece and becomes an empty line. 20000 characters give two full pieces and then 20000 -
  // 17430 = 2570 characters.
  const std::vector<Case> cases = {
      {"CR LF lines", "a\r\nb\r\n", {"a", "b"}},
      {"empty file", "", {}},
      {"last line without line end", "a\r\nb", {"a", "b"}},
      {"empty line", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"lone LF and CR mix at the end", "a\n\r\r\n\x1A\r\n", {"a", "", ""}},
      {"0x1A after the last line end", "a\r\n\x1A", {"a", ""}},
      {"0x1A inside a line",
       "a\x1A"
       "b\r\n",
       {"a\x1A"
        "b"}},
      {"NUL cuts the rest of its piece", "ab\0cd\r\nef\r\n"s, {"ab", "ef"}},
      {"CR inside a line and bytes above 0x7F", "a\rb\t\xE9\r\n", {"a\rb\t\xE9"}},
      {"8000 characters", std::string(8000, 'x') + "\r\n", {x7690}},
      {"8713 characters", std::string(8713, 'x') + "\r\n", {x7690}},
      {"8714 characters: the LF is a piece of its own", std::string(8714, 'x') + "\r\n", {x7690, ""}},
      {"20000 characters",
       std::string(20000, 'x') + "\r\nz\r\n",
       {x7690, x7690, std::string(20000 - 2 * 8715, 'x'), "z"}},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    RecordingErrors errors;
    Table::create(files, "data", {{"line", 'C', 7690, 0}}, errors);
    files.write("p.txt", c.input);
    Table t(errors, files);
    t.open("data");
    t.import_text("p.txt");
    std::vector<std::string> got;
    // Each record's line, with trailing blanks dropped, in file order.
    for (t.go_top(); !t.eof(); t.skip()) got.emplace_back(t.text_view("line"));
    EXPECT_EQ(got, c.lines) << c.what;
    EXPECT_TRUE(errors.seen.empty()) << c.what << errors.messages();
  }
}

TEST(TableImport, AMissingFileIsReportedAndAppendsNothing) {
  MemoryFileSystem files;
  RecordingErrors errors;
  Table::create(files, "data", {{"line", 'C', 20, 0}}, errors);
  Table t(errors, files);
  t.open("data");
  t.import_text("p9.txt");
  ASSERT_EQ(errors.seen.size(), 1u);
  // The subject gives the file name and the system's text for ENOENT.
  EXPECT_EQ(errors.seen[0].subject, "p9.txt (No such file or directory)");
  EXPECT_EQ(t.record_count(), 0);
}

// --- caching and the user's files ---------------------------------------------

TEST(TableCache, ABoundedCacheWritesTheSameFile) {
  // The same work with a cache far too small for the table and with the
  // normal one gives the same file and the same values.
  auto run = [](MemoryFileSystem& files, std::size_t limit) {
    // The limit is global and is set back before run returns, so the second run uses the normal
    // limit.
    std::size_t saved = record_cache_limit();
    set_record_cache_limit(limit);
    RecordingErrors errors;
    // Records are 1 + 10 + 300 + 6 = 317 bytes, after a header of 32 * 4 + 1 = 129 bytes.
    Table::create(files, "t", {{"nr", 'C', 10, 0}, {"text", 'C', 300, 0}, {"n", 'N', 6, 0}}, errors);
    Table t(errors, files);
    t.open("t");
    std::int64_t peak = 0;
    for (int i = 1; i <= 3000; ++i) {
      t.append_blank();
      t.set_text("nr", numbered("n", i));
      if (i % 3 == 0)
        t.set_text("text", std::string(static_cast<std::size_t>(i % 300), static_cast<char>('a' + i % 26)));
      t.set_number("n", i);
      if (i == 400 && limit < 65536) {  // the small cache has had to write records back already
        // More than 100 records beyond the header and end marker have already reached the file.
        EXPECT_GT(files.read("t.dbf").size(), 32u * 4 + 2 + 100u * 317);
      }
      if (i % 500 == 0) t.flush();
    }
    t.close();
    t.open("t");
    // Doubling n where it is a multiple of 7, and then blanking nr where the doubled n is a
    // multiple of 5, reads and rewrites records that the small cache has written out.
    t.replace_all([](Table& r) { r.set_number("n", r.number("n") * 2); },
                  [](const Table& r) { return static_cast<int>(r.number("n")) % 7 == 0; });
    t.go_to(1234);
    t.set_text("text", "changed");
    for (t.go_top(); !t.eof(); t.skip())
      if (static_cast<int>(t.number("n")) % 5 == 0) t.set_text("nr", "");
    t.go_top();
    // 2999 skips from record 1 land on record 3000, the last.
    t.skip(2999);
    peak = t.recno();
    t.close();
    set_record_cache_limit(saved);
    EXPECT_TRUE(errors.seen.empty()) << errors.messages();
    EXPECT_EQ(peak, 3000);
    return files.read("t.dbf");
  };
  MemoryFileSystem small, normal;
  // The second run takes the limit that the first run set back.
  std::string a = run(small, 8 * 1024), b = run(normal, record_cache_limit());
  EXPECT_EQ(without_date(a), without_date(b));
  // The 129-byte header, 3000 records of 317 bytes and the 0x1A marker.
  EXPECT_EQ(a.size(), 32u * 4 + 1 + 3000u * 317 + 1);
}

TEST(TableCache, TheCachesOfAllOpenTablesShareOneBound) {
  MemoryFileSystem files;
  RecordingErrors errors;
  // Records are 1 + 10 + 400 = 411 bytes, so 4000 of them far exceed 256 KiB.
  const std::size_t saved = record_cache_limit(), limit = 256 * 1024;
  set_record_cache_limit(limit);
  {
    Table a(errors, files), b(errors, files);
    for (auto [t, name] : {std::pair{&a, "a"}, std::pair{&b, "b"}}) {
      Table::create(files, name, {{"nr", 'C', 10, 0}, {"text", 'C', 400, 0}}, errors);
      t->open(name);
    }
    std::size_t peak = 0;
    for (int i = 0; i < 4000; ++i) {
      // Two of every three appends go to a and the rest to b, so both caches grow together.
      Table& t = i % 3 ? a : b;
      t.append_blank();
      t.set_text("text", std::string(300, static_cast<char>('a' + i % 26)));
      // record_cache_total is the amount held by the caches of all open tables together.
      peak = std::max(peak, record_cache_total());
    }
    // The total stays within a small margin of the limit, yet uses more than half of it.
    EXPECT_LE(peak, limit + 2 * 1024);
    EXPECT_GT(peak, limit / 2);
    // a's first record came from i = 1, the letter 'a' + 1.
    a.go_to(1);
    EXPECT_EQ(a.text_view("text"), std::string(300, 'b'));
    b.go_to(1334);
    EXPECT_EQ(b.text_view("text"), std::string(300, 'v'));  // i = 3999
  }
  // Destroying both tables frees their caches.
  EXPECT_EQ(record_cache_total(), 0u);
  set_record_cache_limit(saved);
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
}

TEST(TableCache, AUsersTableIsNeverWrittenByReadingIt) {
  MemoryFileSystem files;
  RecordingErrors errors;
  Table::create(files, "ipc", {{"ipc", 'C', 4, 0}, {"count", 'N', 5, 0}}, errors);
  {
    Table t(errors, files);
    t.open("ipc");
    t.append_blank();
    t.set_text("ipc", "A01");
  }
  std::string before = files.read("ipc.dbf");
  // With the file read-only, any write to the user's table would fail. Its modification stamp is
  // kept to show that no write was made.
  files.set_read_only("ipc.dbf");
  const std::uint64_t written = files.modified("ipc.dbf");
  {
    Table t(errors, files);
    t.open("ipc");
    ASSERT_TRUE(t.is_open());
    EXPECT_EQ(t.text("ipc"), "A01 ");
    t.set_filter([](const Table& r) { return r.text_view("ipc").size() == 3; });
    // count was never set, so its blank reads as 0.
    EXPECT_EQ(t.sum("count"), 0);
    // Copying reads ipc.dbf and writes only vos.dbf.
    t.copy_to("vos");
    t.close();
  }
  EXPECT_EQ(files.read("ipc.dbf"), before);
  EXPECT_EQ(files.modified("ipc.dbf"), written);
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
}

TEST(TableBreak, AppendBlankStopsAtCtrlCBeforeAppending) {
  // EXPECT_EXIT runs the block in a child process whose exit status gives the result. It is 0 if
  // append_blank threw RunEnded with status 130 before appending, 2 if anything differed, and 3 if
  // nothing was thrown.
  EXPECT_EXIT(
      {
        int status = 3;
        MemoryFileSystem files;
        RecordingErrors errors;  // the child's status tells of an error: a failure here would not be seen
        Table::create(files, "t", {{"a", 'C', 1, 0}}, errors);
        Table t(errors, files);
        t.open("t");
        t.append_blank();
        request_break();
        try {
          // After request_break, this append ends the run instead of adding a record.
          t.append_blank();
        } catch (const RunEnded& e) {
          status = e.status() == 130 && t.record_count() == 1 && errors.seen.empty() ? 0 : 2;
        }
        std::exit(status);
      },
      ::testing::ExitedWithCode(0), "");
}

// --- work areas ----------------------------------------------------------------

TEST(Workspace, CloseAllClosesEveryArea) {
  MemoryFileSystem files;
  RecordingErrors errors;
  // Areas count from 1. Area 16 works and area 17 throws out_of_range.
  Workspace ws(errors, files);
  Table::create(files, "a", {{"x", 'C', 2, 0}}, errors);
  Table::create(files, "b", {{"y", 'N', 2, 0}}, errors);
  ws.area(1).open("a");
  ws.area(16).open("b");
  ws.area(16).append_blank();
  ws.area(16).set_number("y", 42);
  // close_all closes both areas and writes b's pending record, 42 in a field 2 wide.
  ws.close_all();
  EXPECT_FALSE(ws.area(1).is_open());
  EXPECT_FALSE(ws.area(16).is_open());
  EXPECT_EQ(without_date(files.read("b.dbf")), dbf_bytes(0x03, {{"Y", 'N', 2, 0}}, 3, {" 42"}));
  EXPECT_THROW(ws.area(17), std::out_of_range);
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
}
