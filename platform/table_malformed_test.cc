// Table files that users supply or that are damaged: read whatever their
// size, or reported naming the file, never a crash or a read out of bounds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dbf_file.h"
#include "platform/table.h"
#include "platform/text.h"
#include "tests/support/bytes.h"
#include "tests/support/errors.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/numbered.h"

using namespace patmap::platform;
using namespace patmap::testing;
using namespace std::string_literals;

namespace {

// Writes v as two little-endian bytes at `at`, as dBASE headers store their numbers.
void put16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& s, std::size_t at, unsigned long v) {
  put16(s, at, static_cast<unsigned>(v & 0xFFFF));
  put16(s, at + 2, static_cast<unsigned>((v >> 16) & 0xFFFF));
}

// A good table: fields NAME C 5, N N 3, ABS M 10 (header 129, records of 19), two records.
std::string good_table(MemoryFileSystem& files) {
  RecordingErrors errors;
  // Record length 1 + 5 + 3 + 10 = 19; header 32 + 3 descriptors of 32 + terminator = 129.
  Table::create(files, "good", {{"name", 'C', 5, 0}, {"n", 'N', 3, 0}, {"abs", 'M', 10, 0}}, errors);
  Table t(errors, files);
  t.open("good");
  t.append_blank();
  t.set_text("name", "one");
  t.set_number("n", 1);
  // Only the first record gets a memo text; the second's memo field stays blank.
  t.set_memo("abs", "memo one");
  t.append_blank();
  t.set_text("name", "two");
  t.set_number("n", 2);
  t.close();
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
  return files.read("good.dbf");
}

}  // namespace

TEST(MalformedTable, DamagedTableFilesAreReportedNamingTheFile) {
  MemoryFileSystem files;
  const std::string good = good_table(files);
  // Header 129, two records of 19, and one end-of-file byte: 168.
  ASSERT_EQ(good.size(), 129u + 2 * 19 + 1);
  auto with = [&](auto change) {
    std::string s = good;
    change(s);
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;  // part of the message
    const char* field;    // field named in the subject, or ""
  };
  // Header offsets used below: 4 record count, 8 header length, 10 record length; descriptors
  // start at 32, 64 and 96, with the type at +11 and the width at +16; the terminator sits at 128.
  const Case cases[] = {
      {"empty file", "", "truncated", ""},
      {"20 bytes", good.substr(0, 20), "truncated", ""},
      {"header cut", good.substr(0, 80), "truncated", ""},
      {"header length too small", with([](std::string& s) { put16(s, 8, 32); }), "header length", ""},
      {"header length inside the descriptors", with([](std::string& s) { put16(s, 8, 100); }), "header length", ""},
      {"no terminator", with([](std::string& s) { s[128] = ' '; }), "header length", ""},
      {"record length", with([](std::string& s) { put16(s, 10, 20); }), "record length", ""},
      {"record length 0", with([](std::string& s) { put16(s, 10, 0); }), "record length", ""},
      {"unknown type", with([](std::string& s) { s[64 + 11] = 'X'; }), "unknown field type X", "N"},
      {"type byte 0", with([](std::string& s) { s[32 + 11] = '\0'; }), "unknown field type byte 0", "NAME"},
      {"width 0", with([](std::string& s) { s[64 + 16] = '\0'; }), "width 0", "N"},
      {"record count beyond the end", with([](std::string& s) { put32(s, 4, 3); }), "record count", ""},
      {"huge record count", with([](std::string& s) { put32(s, 4, 0xFFFFFFFFul); }), "record count", ""},
      {"short records", good.substr(0, 129 + 19 + 7), "record count", ""},
      {"0 fields", with([](std::string& s) {
         // The 32-byte header plus the terminator and end byte: header length 33 and record length
         // 1, the deletion flag alone.
         s = s.substr(0, 32) + "\x0D\x1A";
         put16(s, 8, 33);
         put16(s, 10, 1);
         put32(s, 4, 0);
       }),
       "no fields", ""},
  };
  for (const Case& c : cases) {
    RecordingErrors errors;
    files.write("bad.dbf", c.bytes);
    // The good memo file goes beside it, so the table file is the only fault.
    files.write("bad.dbt", files.read("good.dbt"));
    Table t(errors, files);
    t.open("bad");
    ASSERT_EQ(errors.seen.size(), 1u) << c.what << "\n" << errors.messages();
    const Error& e = errors.seen[0];
    EXPECT_NE(e.message.find("malformed table file"), std::string::npos) << c.what << ": " << e.message;
    EXPECT_NE(e.message.find(c.message), std::string::npos) << c.what << ": " << e.message;
    // Descriptor faults name the field; every other fault names the file alone.
    EXPECT_EQ(e.subject, std::string(c.field).empty() ? "bad.dbf" : "bad.dbf, field "s + c.field) << c.what;
    // It behaves as an empty table with no fields.
    EXPECT_FALSE(t.is_open()) << c.what;
    EXPECT_EQ(t.field_count(), 0);
    t.go_top();
    t.skip();
    EXPECT_TRUE(t.eof());
    // Past the end of zero records reads as record 1.
    EXPECT_EQ(t.recno(), 1);
    EXPECT_EQ(t.text("name"), "");
    t.append_blank();
    EXPECT_EQ(t.record_count(), 0);
    // What goes wrong afterwards still names the file that could not be opened.
    for (std::size_t i = 1; i < errors.seen.size(); ++i)
      EXPECT_EQ(errors.seen[i].subject.rfind("bad.dbf", 0), 0u) << c.what << ": " << errors.seen[i].subject;
    // The later reads and the append report too, each naming bad.dbf.
    EXPECT_GT(errors.seen.size(), 1u) << c.what;
    t.close();
    // Closing a table that failed to open writes nothing.
    EXPECT_EQ(files.read("bad.dbf"), c.bytes) << c.what << ": never written";
  }
}

TEST(MalformedTable, BadMemoPointersAreReportedNamingTheMemoFile) {
  MemoryFileSystem files;
  const std::string good = good_table(files);
  // 129 + deletion flag 1 + NAME 5 + N 3 = 138.
  const std::size_t abs = 129 + 1 + 5 + 3;  // the first record's memo field
  struct Case {
    const char* what;
    std::string field;
    const char* message;
    const char* file;  // the file the subject names
  };
  // The good memo file holds its header block and block 1, so block 2 is already past the end; a
  // bad number is reported against the table file, which holds it.
  const Case cases[] = {
      {"past the end", "        99", "past the end of the memo file", "bad.dbt"},
      {"just past the end", "         2", "past the end of the memo file", "bad.dbt"},
      {"not a number", "      12ab", "invalid memo block number", "bad.dbf"},
      {"huge", "9999999999", "past the end of the memo file", "bad.dbt"},
  };
  for (const Case& c : cases) {
    RecordingErrors errors;
    std::string bytes = good;
    bytes.replace(abs, 10, c.field);
    files.write("bad.dbf", bytes);
    files.write("bad.dbt", files.read("good.dbt"));
    Table t(errors, files);
    t.open("bad");
    ASSERT_TRUE(t.is_open()) << c.what;
    EXPECT_EQ(t.text("abs"), "") << c.what;
    ASSERT_EQ(errors.seen.size(), 1u) << c.what << "\n" << errors.messages();
    EXPECT_NE(errors.seen[0].message.find(c.message), std::string::npos) << c.what << ": " << errors.seen[0].message;
    EXPECT_EQ(errors.seen[0].subject, c.file + ", field ABS"s) << c.what;
    // The damaged pointer spoils only the memo field.
    EXPECT_EQ(t.text("name"), "one  ");
  }

  // A text without its 0x1A runs to the end of the file.
  RecordingErrors errors;
  files.write("bad.dbf", good);
  // A header naming next free block 2, padded to 512 bytes, then block 1 with no end mark.
  files.write("bad.dbt", "\x02\0\0\0"s + std::string(508, '\0') + "no end mark");
  Table t(errors, files);
  t.open("bad");
  EXPECT_EQ(t.text("abs"), "no end mark");
  t.close();
  // A damaged header naming a block far past the end: the next text goes to
  // the first block past the file's end, not a terabyte further.
  files.write("bad.dbt", "\xFF\xFF\xFF\x7F"s + std::string(508, '\0') + "first\x1A");
  t.open("bad");
  t.go_to(2);
  t.set_memo("abs", "second");
  t.close();
  // The new text lands in block 2, right after block 1, and the header's next free block becomes
  // 3; "first" plus 0x1A plus 506 zeros fill block 1's 512 bytes.
  EXPECT_EQ(files.read("bad.dbt"),
            "\x03\0\0\0"s + std::string(508, '\0') + "first\x1A" + std::string(506, '\0') + "second\x1A");
  t.open("bad");
  t.go_to(2);
  EXPECT_EQ(t.text("abs"), "second");
  t.close();
  files.write("bad.dbf", good);
  // A missing memo file is reported when the table opens; memo texts then read empty.
  ASSERT_TRUE(files.erase("bad.dbt").ok());
  t.open("bad");
  // The earlier opens reported nothing, so this is the first report.
  ASSERT_EQ(errors.seen.size(), 1u) << errors.messages();
  EXPECT_EQ(errors.seen[0].subject, "bad.dbt (No such file or directory)");
  EXPECT_EQ(t.text("abs"), "");
  EXPECT_EQ(t.text("name"), "one  ");
}

TEST(MalformedTable, WideUserTablesAreReadWhateverTheirFieldCount) {
  for (int n : {124, 630}) {
    MemoryFileSystem files;
    RecordingErrors errors;
    std::vector<FieldSpec> fields;
    for (int j = 1; j <= n; ++j) fields.push_back({numbered("c", j), 'N', 8, 4});
    Table::create(files, "cos", fields, errors);
    Table t(errors, files);
    t.open("cos");
    for (int i = 1; i <= 3; ++i) {
      t.append_blank();
      // Record i sets every seventh field from field i + 1 to 1/(i + j); for record 2, field 10
      // gets 1/12.
      for (int j = i + 1; j <= n; j += 7) t.set_number(j - 1, 1.0 / (i + j));
    }
    t.close();
    std::string bytes = files.read("cos.dbf");
    // (n + 1) header and descriptor blocks of 32, the terminator, three records of 1 + 8n bytes
    // and the end byte.
    EXPECT_EQ(bytes.size(), 32u * (n + 1) + 1 + 3u * (1 + 8 * n) + 1);
    t.open("cos");
    ASSERT_EQ(t.field_count(), n);
    t.go_to(2);
    EXPECT_EQ(t.field_name(n), numbered("C", n));
    EXPECT_EQ(t.field_name(n + 1), "");
    // 1/12 = 0.08333 stored at 4 decimals reads 0.0833.
    EXPECT_DOUBLE_EQ(t.number(t.field_name(10)), 0.0833);  // 1/12 at 4 decimals
    EXPECT_EQ(t.number(t.field_name(11)), 0);              // never set: blank
    t.go_to(4);
    // Only three records exist, so record 4 is past the end and reads 0.
    EXPECT_EQ(t.number(t.field_name(10)), 0);  // past the end
    EXPECT_TRUE(errors.seen.empty()) << errors.messages();
  }
}

TEST(MalformedTable, OtherWritersFilesAreRead) {
  // Lower-case names, F, D and L fields and a header longer than its
  // descriptors (a byte after the terminator) as other tools write them.
  MemoryFileSystem files;
  std::string h(32, '\0');
  h[0] = 0x03;
  put32(h, 4, 1);
  // The header, four descriptors, the terminator and one extra byte.
  put16(h, 8, 32 * 5 + 2);
  // Deletion flag plus widths 4, 6, 8 and 1: 20.
  put16(h, 10, 1 + 4 + 6 + 8 + 1);
  auto desc = [](std::string name, char type, int width, int dec) {
    std::string d(32, '\0');
    d.replace(0, name.size(), name);
    d[11] = type;
    d[16] = static_cast<char>(width);
    d[17] = static_cast<char>(dec);
    return d;
  };
  std::string file = h + desc("ipc", 'C', 4, 0) + desc("weight", 'F', 6, 2) + desc("day", 'D', 8, 0) +
                     desc("ok", 'L', 1, 0) + "\x0D\0"s + " A01  -1.2520240131T";
  files.write("ipc.dbf", file);
  RecordingErrors errors;
  Table t(errors, files);
  t.open("ipc");
  ASSERT_TRUE(t.is_open()) << errors.messages();
  EXPECT_EQ(t.field_name(2), "WEIGHT");
  EXPECT_EQ(t.field(1).decimals, 2);
  EXPECT_EQ(t.text("ipc"), "A01 ");
  EXPECT_DOUBLE_EQ(t.number("weight"), -1.25);
  EXPECT_EQ(t.text("day"), "20240131");
  EXPECT_EQ(t.text("OK"), "T");
  t.skip();
  EXPECT_TRUE(t.eof());
  t.close();
  // Opening and reading wrote nothing back, so the bytes are unchanged.
  EXPECT_EQ(files.read("ipc.dbf"), file);
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
}

// --- the content of a user's records ------------------------------------------

TEST(MalformedTable, NumericFieldRule) {
  // What this engine and other dBASE tools write in a numeric field is sound;
  // what the text reader would take for another value is not.
  struct Case {
    std::string bytes;
    bool sound;
  };
  // Blanks, an optional sign, digits with at most one point and an optional exponent, and all
  // stars pass; embedded blanks, commas, NULs, tabs, hex, inf and nan do not; an empty field
  // passes.
  const Case cases[] = {
      {"", true},          {"        ", true},   {"      12", true},   {"   -0.05", true}, {"12      ", true},
      {"  +1.50 ", true},  {"     .5", true},    {"      5.", true},   {"    -.5", true},  {"  0012", true},
      {"    1e10", true},  {" 1.5E-03", true},   {"-2.5e+7", true},    {"********", true}, {"   12a", false},
      {"1a", false},       {"\0\0\0\0"s, false}, {"  12\0\0"s, false}, {"   1,50", false}, {"  1 2", false},
      {"  - 5", false},    {"       -", false},  {"       .", false},  {"  +", false},     {"  -.", false},
      {"    1e", false},   {"   1e+", false},    {"   1.2.3", false},  {"\t12", false},    {"  0x1F", false},
      {"     inf", false}, {"     nan", false},  {"   **12", false},   {"12*", false},     {"  1e5x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(numeric_field_sound(c.bytes), c.sound) << '"' << escaped(c.bytes) << '"';

  // Whatever the engine renders into a field it stores is sound.
  const double values[] = {0, -0.0, 1, -1, 0.05, -0.05, 0.004999, 12.345, -999.5, 1e6, 123456789.0, -1e-9, 1e300};
  // Decimals stop below width - 1, leaving room for the point and a digit; widths 1 and 2 use 0
  // decimals only.
  for (int width = 1; width <= 20; ++width)
    for (int decimals = 0; decimals < width - 1 || decimals == 0; ++decimals)
      for (double v : values) {
        const std::string rendered = str(v, width, decimals);
        EXPECT_TRUE(numeric_field_sound(rendered)) << v << " at " << width << "." << decimals << ": " << rendered;
      }
}

TEST(MalformedTable, BrokenRecordsAreReportedOnceWhicheverReadMeetsThem) {
  MemoryFileSystem files;
  const std::string good = good_table(files);
  const std::size_t rec1 = 129, rec2 = 129 + 19;  // records of 19 bytes: flag, NAME 5, N 3, ABS 10
  std::string bad = good;
  // Offset 6 is the flag plus NAME's 5 bytes, so record 1's N becomes " 1a"; record 2's deletion
  // flag becomes NUL.
  bad.replace(rec1 + 6, 3, " 1a");
  bad[rec2] = '\0';
  files.write("bad.dbf", bad);
  files.write("bad.dbt", files.read("good.dbt"));
  const std::string file = "bad.dbf";
  struct Read {
    const char* what;
    std::function<void(Table&)> read;
  };
  const Read reads[] = {
      {"fields record by record",
       [](Table& t) {
         for (t.go_top(); !t.eof(); t.skip()) {
           t.text("name");
           t.number("n");
         }
       }},
      {"sum", [](Table& t) { t.sum("n"); }},
      {"copy", [](Table& t) { t.copy_to("copy"); }},
      {"delimited copy",
       [](Table& t) {
         t.copy_delimited("out.txt", {"name", "n"});
       }},
      {"index", [](Table& t) { t.create_index("name", "name", false); }},
      {"filter",
       [](Table& t) {
         // NAME is 5 wide, so no record passes and go_top tests the filter on both records.
         t.set_filter([](const Table& r) { return r.text_view("name").size() > 5; });
         t.go_top();
       }},
  };
  for (const Read& r : reads) {
    RecordingErrors errors;
    Table t(errors, files);
    t.open("bad");
    r.read(t);
    r.read(t);  // told already
    // Two reads, still two reports: each broken record is told once per open table.
    ASSERT_EQ(errors.seen.size(), 2u) << r.what << "\n" << errors.messages();
    EXPECT_EQ(errors.seen[0].message, "malformed table file: \"1a\" in a numeric field is not a number") << r.what;
    EXPECT_EQ(errors.seen[0].subject, file + ", record 1, field N") << r.what;
    EXPECT_EQ(errors.seen[1].message, "malformed table file: the deletion flag is \"\\x00\", not a blank or \"*\"")
        << r.what;
    EXPECT_EQ(errors.seen[1].subject, file + ", record 2") << r.what;
    // Every report names the table file as its source.
    for (const Error& e : errors.seen) EXPECT_EQ(e.source, file) << r.what;
    t.close();
    EXPECT_EQ(files.read("bad.dbf"), bad) << r.what;
  }

  // After Ignore the records read as the text reader reads them, and a copy
  // takes their bytes as they are.
  RecordingErrors errors;
  Table t(errors, files);
  t.open("bad");
  // The text reader takes " 1a" as 1.
  EXPECT_EQ(t.number("n"), 1);
  EXPECT_EQ(t.text("n"), " 1a");
  t.go_to(2);
  EXPECT_EQ(t.text("name"), "two  ");
  t.close();
  // Written by the copy read above; same size, bad bytes carried unchanged.
  const std::string copy = files.read("copy.dbf");
  ASSERT_EQ(copy.size(), bad.size());
  EXPECT_EQ(copy.substr(rec1 + 6, 3), " 1a");
  EXPECT_EQ(copy[rec2], '\0');
  // This new open meets both broken records again and reports each once.
  EXPECT_EQ(errors.seen.size(), 2u) << errors.messages();
}

TEST(MalformedTable, ARecordReadAgainAfterLeavingTheCacheIsNotReportedAgain) {
  MemoryFileSystem files;
  RecordingErrors errors;
  // Records of 1 + 200 + 4 = 205 bytes after a header of 32 + 2 descriptors of 32 + terminator =
  // 97.
  Table::create(files, "t", {{"text", 'C', 200, 0}, {"n", 'N', 4, 0}}, errors);
  Table t(errors, files);
  t.open("t");
  for (int i = 0; i < 300; ++i) {
    t.append_blank();
    t.set_text("text", std::string(200, 'x'));
  }
  t.close();
  ASSERT_TRUE(errors.seen.empty()) << errors.messages();
  std::string bytes = files.read("t.dbf");
  // Offset 201 in each record is its N field, now the unsound "  ab".
  for (std::size_t r = 0; r < 300; ++r) bytes.replace(97 + r * 205 + 201, 4, "  ab");
  files.write("t.dbf", bytes);

  const std::size_t saved = record_cache_limit();
  set_record_cache_limit(16 * 1024);  // some 50 records
  t.open("t");
  // 300 records overflow the small cache, so the second pass reads them from the file again.
  for (int pass = 0; pass < 2; ++pass)
    for (t.go_top(); !t.eof(); t.skip()) t.number("n");
  t.close();
  set_record_cache_limit(saved);
  // One report per record across both passes: a record read again after leaving the cache is not
  // reported twice.
  EXPECT_EQ(errors.seen.size(), 300u);
}
