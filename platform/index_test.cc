#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/table.h"
#include "tests/support/bytes.h"
#include "tests/support/errors.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/numbered.h"

using namespace patmap::platform;
using namespace patmap::testing;
using namespace std::string_literals;

namespace {

using Entries = std::vector<std::pair<std::string, unsigned long>>;

// Checks an index file against every rule of the layout, independently of the
// engine's writer, and returns its leaf entries from left to right.
Entries walk_idx(const std::string& f, std::size_t key_length, bool unique, const std::string& expression) {
  Entries leaves;
  const std::size_t k = key_length, cap = 500 / (k + 4);
  EXPECT_GE(f.size(), 1024u);
  EXPECT_EQ(f.size() % 512, 0u);
  if (f.size() < 1024 || f.size() % 512 != 0) return leaves;
  EXPECT_EQ(le32_at(f, 4), 0xFFFFFFFFul) << "free list";
  EXPECT_EQ(le32_at(f, 8), f.size()) << "end-of-file pointer";
  EXPECT_EQ(le16_at(f, 12), k);
  EXPECT_EQ(byte_at(f, 14), unique ? 1u : 0u);
  EXPECT_EQ(byte_at(f, 15), 0u);
  std::string expr = expression;
  expr.resize(220, '\0');
  EXPECT_EQ(f.substr(16, 220), expr);
  EXPECT_EQ(f.substr(236, 512 - 236), std::string(512 - 236, '\0'));

  // Level by level from the root: the bulk build writes the leaves first, so
  // the root is the last node and each level lies before the one above it.
  std::vector<unsigned long> level{le32_at(f, 0)};
  EXPECT_EQ(level[0], f.size() - 512) << "root is the last node";
  std::size_t nodes_seen = 0;
  bool root = true;
  while (true) {
    std::vector<unsigned long> below;
    bool leaf = false;
    for (std::size_t i = 0; i < level.size(); ++i) {
      const unsigned long off = level[i];
      if (off + 512 > f.size() || off % 512 != 0 || off == 0) {
        ADD_FAILURE() << "node pointer " << off;
        return leaves;
      }
      ++nodes_seen;
      const unsigned attr = le16_at(f, off), count = le16_at(f, off + 2);
      leaf = (attr & 2) != 0;
      EXPECT_EQ(attr & 1u, root ? 1u : 0u) << "root bit at " << off;
      EXPECT_EQ(attr & ~3u, 0u);
      EXPECT_LE(count, cap);
      if (i + 1 < level.size()) {
        EXPECT_EQ(count, cap) << "runs of full nodes";
      }
      EXPECT_EQ(le32_at(f, off + 4), i == 0 ? 0xFFFFFFFFul : level[i - 1]) << "left neighbour";
      EXPECT_EQ(le32_at(f, off + 8), i + 1 == level.size() ? 0xFFFFFFFFul : level[i + 1]) << "right neighbour";
      const std::size_t used = 12 + count * (k + 4);
      EXPECT_EQ(f.substr(off + used, 512 - used), std::string(512 - used, '\0')) << "unused tail";
      for (unsigned e = 0; e < count; ++e) {
        const std::size_t p = off + 12 + e * (k + 4);
        std::string key = f.substr(p, k);
        unsigned long number = be32_at(f, p + k);
        if (leaf) {
          leaves.emplace_back(key, number);
        } else {
          // The entry holds the highest key under its child: the child's last key.
          const unsigned child_count = le16_at(f, number + 2);
          EXPECT_GT(child_count, 0u);
          EXPECT_EQ(f.substr(number + 12 + (child_count - 1) * (k + 4), k), key) << "routing key";
          below.push_back(number);
        }
      }
    }
    root = false;
    if (leaf) break;
    level = below;
  }
  EXPECT_EQ(nodes_seen, f.size() / 512 - 1);
  return leaves;
}

std::vector<std::int64_t> order_of(Table& t) {
  std::vector<std::int64_t> out;
  for (t.go_top(); !t.eof(); t.skip()) out.push_back(t.recno());
  return out;
}

std::string pad(std::string s, std::size_t w) {
  s.resize(w, ' ');
  return s;
}

}  // namespace

TEST(Index, PageKeysSortWithTheBlankBeforeTheDigitAndSeekFindsPrefixes) {
  MemoryFileSystem files;
  RecordingErrors errors;
  Table::create(files, "ti", {{"nr", 'C', 10, 0}, {"nrinv", 'N', 3, 0}}, errors);
  Table t(errors, files);
  t.open("ti");
  for (int page = 1; page <= 12; ++page) {
    t.append_blank();
    t.set_text("nr", numbered("n", page));
  }
  t.go_to(5);
  t.create_index("nr", "nr", false);
  EXPECT_EQ(t.recno(), 1);  // the first record in key order
  EXPECT_EQ(order_of(t), (std::vector<std::int64_t>{1, 10, 11, 12, 2, 3, 4, 5, 6, 7, 8, 9}));
  struct Seek {
    std::string key;
    bool found;
    std::int64_t recno;
  };
  for (const Seek& s : {Seek{"n1", true, 1}, Seek{"n12", true, 12}, Seek{"n1        ", true, 1}, Seek{"n", true, 1},
                        Seek{"n13", false, 13}, Seek{"n0", false, 13}, Seek{"n99", false, 13}, Seek{"", true, 1},
                        Seek{"n12       x", false, 13}}) {
    EXPECT_EQ(t.seek(s.key), s.found) << s.key;
    EXPECT_EQ(t.found(), s.found) << s.key;
    EXPECT_EQ(t.recno(), s.recno) << s.key;
    EXPECT_EQ(t.eof(), !s.found) << s.key;
  }
  // Skips follow the index from a record found; backwards too.
  t.seek("n12");
  t.skip();
  EXPECT_EQ(t.text_view("nr"), "n2");
  t.skip(-2);
  EXPECT_EQ(t.text_view("nr"), "n11");
  t.seek("n9");
  t.skip();
  EXPECT_TRUE(t.eof());
  t.skip(-1);  // back from the end: the last in key order
  EXPECT_EQ(t.text_view("nr"), "n9");
  // A record appended while the index is open takes a blank key, which sorts first, then its own.
  t.append_blank();
  t.go_top();
  EXPECT_EQ(t.recno(), 13);
  t.go_to(13);
  t.set_text("nr", "n13");
  EXPECT_TRUE(t.seek("n13"));
  EXPECT_EQ(t.recno(), 13);
  t.skip(-1);
  EXPECT_EQ(t.text_view("nr"), "n12");
  t.close_indexes();
  EXPECT_EQ(order_of(t).front(), 1);
  EXPECT_EQ(order_of(t).back(), 13);
  t.seek("n1");  // no index: reported, past the end
  EXPECT_TRUE(t.eof());
  ASSERT_EQ(errors.seen.size(), 1u);
  EXPECT_EQ(errors.seen[0].subject, "ti.dbf");
  t.close();

  Entries want;
  for (int i : {1, 10, 11, 12, 13, 2, 3, 4, 5, 6, 7, 8, 9})
    want.emplace_back(pad(numbered("n", i), 10), static_cast<unsigned long>(i));
  EXPECT_EQ(walk_idx(files.read("nr.idx"), 10, false, "NR"), want);
}

TEST(Index, EqualKeysFollowRecordOrderAndUniqueKeepsTheFirst) {
  MemoryFileSystem files;
  RecordingErrors errors;
  Table::create(files, "temp2",
                {{"nr", 'C', 10, 0}, {"city", 'C', 60, 0}, {"state", 'C', 2, 0}, {"country", 'C', 2, 0}}, errors);
  Table t(errors, files);
  t.open("temp2");
  struct R {
    const char* nr;
    const char* city;
    const char* state;
    const char* country;
  };
  const R rows[] = {{"n1", "Zurich", "XX", "CH"}, {"n1", "Austin", "TX", "US"}, {"n2", "Zurich", "XX", "CH"},
                    {"n2", "Aust", "TX", "US"},   {"n3", "Austin", "TX", "US"}, {"n3", "Zurich", "XX", "DE"}};
  for (const R& r : rows) {
    t.append_blank();
    t.set_text("nr", r.nr);
    t.set_text("city", r.city);
    t.set_text("state", r.state);
    t.set_text("country", r.country);
  }
  t.create_index("city2", "city + state + country", true);
  EXPECT_EQ(order_of(t), (std::vector<std::int64_t>{4, 2, 1, 6}));  // a city that begins a longer one comes first
  EXPECT_TRUE(t.seek("Zurich"));
  EXPECT_EQ(t.recno(), 1);
  t.skip();
  EXPECT_EQ(t.recno(), 6);
  t.skip(-1);
  EXPECT_EQ(t.recno(), 1);
  t.skip(-1);
  EXPECT_EQ(t.recno(), 2);
  // A key change can make another record the first of its key.
  t.go_to(1);
  t.set_text("country", "AT");
  EXPECT_EQ(order_of(t), (std::vector<std::int64_t>{4, 2, 1, 3, 6}));
  t.create_index("nr", "NR+CITY+STATE+COUNTRY", false);
  EXPECT_EQ(order_of(t), (std::vector<std::int64_t>{2, 1, 4, 3, 5, 6}));
  t.create_index("byzurich", "city", false);
  EXPECT_EQ(order_of(t), (std::vector<std::int64_t>{4, 2, 5, 1, 3, 6}));  // equal keys in record order
  t.close();

  const std::string c = pad("Zurich", 60), a = pad("Austin", 60);
  EXPECT_EQ(
      walk_idx(files.read("city2.idx"), 64, true, "CITY+STATE+COUNTRY"),
      (Entries{{pad("Aust", 60) + "TXUS", 4}, {a + "TXUS", 2}, {c + "XXAT", 1}, {c + "XXCH", 3}, {c + "XXDE", 6}}));
  EXPECT_EQ(walk_idx(files.read("nr.idx"), 74, false, "NR+CITY+STATE+COUNTRY").size(), 6u);
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
}

TEST(Index, SeekUnderAFilterPassesOverEntriesThatFailIt) {
  MemoryFileSystem files;
  RecordingErrors errors;
  Table::create(files, "vos", {{"ipc", 'C', 5, 0}, {"count", 'N', 4, 0}}, errors);
  Table t(errors, files);
  t.open("vos");
  for (const char* code : {"A01B", "A01", "A02", "A01C", "A01"}) {
    t.append_blank();
    t.set_text("ipc", code);
  }
  auto level = [](std::size_t n) { return [n](const Table& r) { return r.text_view("ipc").size() == n; }; };
  t.set_filter(level(3));
  t.create_index("ipc", "ipc", false);  // built under the filter, still over every record
  EXPECT_EQ(t.recno(), 2);
  EXPECT_TRUE(t.seek("A01"));
  EXPECT_EQ(t.recno(), 2);  // the first of two in record order
  EXPECT_TRUE(t.seek("A02"));
  EXPECT_EQ(t.recno(), 3);
  t.set_filter(level(4));
  EXPECT_TRUE(t.seek("A01"));  // "A01  " entries fail the filter: the first passing is "A01B"
  EXPECT_EQ(t.recno(), 1);
  EXPECT_TRUE(t.seek("A01C"));
  EXPECT_EQ(t.recno(), 4);
  EXPECT_FALSE(t.seek("A02"));  // passes over "A02" and finds nothing beginning with it
  EXPECT_TRUE(t.eof());
  t.go_to(3);
  t.set_text("ipc", "A01D");
  t.set_filter(level(3));
  EXPECT_FALSE(t.seek("A01D"));
  t.set_filter(level(4));
  EXPECT_TRUE(t.seek("A01D"));
  EXPECT_EQ(t.recno(), 3);
  t.close();
  EXPECT_EQ(walk_idx(files.read("ipc.idx"), 5, false, "IPC"),
            (Entries{{"A01  ", 2}, {"A01  ", 5}, {"A01B ", 1}, {"A01C ", 4}, {"A01D ", 3}}));
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
}

TEST(Index, AnIndexKeptUpToDateWritesWhatAFreshBuildWrites) {
  // The page extraction: one record per page, the index "rebuilt" on every
  // page, the page's record found again by its key.
  MemoryFileSystem files;
  RecordingErrors errors;
  Table::create(files, "ti", {{"nr", 'C', 10, 0}, {"nrinv", 'N', 3, 0}}, errors);
  Table t(errors, files);
  t.open("ti");
  for (int page = 1; page <= 1500; ++page) {
    const std::string key = numbered("n", page);
    t.append_blank();
    t.set_text("nr", key);
    t.create_index("nr", "nr", false);
    ASSERT_TRUE(t.seek(key)) << key;
    ASSERT_EQ(t.recno(), page);
    t.set_number("nrinv", page % 7);
  }
  // Key changes and a pack on the way, as the location statistics do them.
  t.replace_all(
      [](Table& r) {
        std::string key(r.text_view("nr"));
        key[0] = 'm';
        r.set_text("nr", key);
      },
      [](const Table& r) { return r.recno() % 3 == 0; });
  t.close();
  const std::string kept = files.read("nr.idx");

  t.open("ti");
  t.create_index("fresh", "nr", false);
  t.close();
  EXPECT_EQ(kept, files.read("fresh.idx"));
  Entries leaves = walk_idx(kept, 10, false, "NR");
  ASSERT_EQ(leaves.size(), 1500u);
  EXPECT_TRUE(std::is_sorted(leaves.begin(), leaves.end()));
  EXPECT_EQ(kept.size(), 512u * (1 + 43 + 2 + 1));  // three levels

  // The same with long keys, duplicates, a unique index and a pack.
  Table::create(files, "temp2",
                {{"nr", 'C', 10, 0}, {"city", 'C', 60, 0}, {"state", 'C', 2, 0}, {"country", 'C', 2, 0}}, errors);
  t.open("temp2");
  t.create_index("loc", "nr+city+state+country", false);
  for (int i = 0; i < 1000; ++i) {
    t.append_blank();
    t.set_text("nr", numbered("n", i % 37));
    t.set_text("city", numbered("city", i % 11));
    t.set_text("state", i % 2 ? "TX" : "XX");
    t.set_text("country", i % 2 ? "US" : "DE");
    if (i % 5 == 0) {
      t.delete_all();
      t.go_to(1);
    }
  }
  t.go_top();
  t.replace_all([](Table& r) { r.set_text("state", "  "); },
                [](const Table& r) { return r.text_view("country") != "US"; });
  t.close();
  const std::string loc = files.read("loc.idx");
  t.open("temp2");
  t.create_index("fresh_loc0", "nr+city+state+country", false);
  t.close();
  EXPECT_EQ(loc, files.read("fresh_loc0.idx"));
  t.open("temp2", {"loc"});
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
  t.create_index("uniq", "city+state+country", true);
  t.create_index("uniq", "city+state+country", true);  // kept: no rebuild
  t.go_to(3);
  t.set_text("city", "city0");
  t.create_index("loc2", "nr+city+state+country", false);
  t.close();
  t.open("temp2");
  t.create_index("fresh_uniq", "city+state+country", true);
  t.create_index("fresh_loc", "nr+city+state+country", false);
  t.close();
  EXPECT_EQ(files.read("uniq.idx"), files.read("fresh_uniq.idx"));
  EXPECT_EQ(files.read("loc2.idx"), files.read("fresh_loc.idx"));
  EXPECT_EQ(walk_idx(files.read("loc2.idx"), 74, false, "NR+CITY+STATE+COUNTRY").size(), 1000u);
  EXPECT_EQ(walk_idx(files.read("uniq.idx"), 64, true, "CITY+STATE+COUNTRY").size(), 22u);
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
}

TEST(Index, EmptyAndSmallIndexFilesFollowTheLayout) {
  MemoryFileSystem files;
  RecordingErrors errors;
  Table::create(files, "w", {{"word", 'C', 80, 0}}, errors);
  Table t(errors, files);
  t.open("w");
  t.create_index("word", "word", false);
  EXPECT_TRUE(t.eof());
  EXPECT_FALSE(t.seek("x"));
  t.close();
  std::string empty = files.read("word.idx");
  ASSERT_EQ(empty.size(), 1024u);
  EXPECT_EQ(le32_at(empty, 0), 512u);
  EXPECT_EQ(le16_at(empty, 512), 3u);
  EXPECT_EQ(le16_at(empty, 514), 0u);
  EXPECT_TRUE(walk_idx(empty, 80, false, "WORD").empty());

  // Exactly one full leaf, then one entry more: two leaves under a root.
  for (int n : {5, 6}) {
    t.open("w");
    t.create_index("word", "word", false);
    while (t.record_count() < n) {
      t.append_blank();
      t.set_text("word", numbered("w", t.recno()));
    }
    t.close();
    EXPECT_EQ(walk_idx(files.read("word.idx"), 80, false, "WORD").size(), static_cast<std::size_t>(n));
    EXPECT_EQ(files.read("word.idx").size(), n == 5 ? 1024u : 2048u);
  }
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();
}

TEST(Index, AnIndexFileIsReadBackAndCheckedAgainstItsTable) {
  MemoryFileSystem files;
  RecordingErrors errors;
  Table::create(files, "ti", {{"nr", 'C', 10, 0}, {"nrinv", 'N', 3, 0}, {"applnr", 'C', 6, 0}}, errors);
  Table t(errors, files);
  t.open("ti");
  for (int page = 1; page <= 40; ++page) {
    t.append_blank();
    t.set_text("nr", numbered("n", page));
    t.set_number("nrinv", page);
  }
  t.create_index("nr", "nr", false);
  t.create_index("u", "applnr", true);
  t.close();
  const std::string nr = files.read("nr.idx");

  t.open("ti", {"nr", "u"});
  EXPECT_EQ(t.recno(), 1);
  EXPECT_TRUE(t.seek("n40"));
  EXPECT_EQ(t.number("nrinv"), 40);
  t.skip();
  EXPECT_EQ(t.text_view("nr"), "n5");
  t.open_index("u");
  EXPECT_EQ(order_of(t), (std::vector<std::int64_t>{1}));
  t.close();
  EXPECT_EQ(files.read("nr.idx"), nr);  // opened and unchanged: not rewritten
  EXPECT_TRUE(errors.seen.empty()) << errors.messages();

  // Records appended while the index was not open: the file no longer fits.
  t.open("ti");
  t.append_blank();
  t.set_text("nr", "n41");
  t.close();
  t.open("ti", {"nr"});
  ASSERT_EQ(errors.seen.size(), 1u);
  EXPECT_EQ(errors.seen[0].subject, "nr.idx");
  EXPECT_NE(errors.seen[0].message.find("does not match"), std::string::npos);
  EXPECT_TRUE(t.seek("n41"));  // after Ignore the index holds the records as they are
  EXPECT_EQ(t.recno(), 41);
  t.close();

  // An index on a numeric field, or on a field the table lacks.
  errors.seen.clear();
  t.open("ti");
  t.create_index("bad", "nrinv", false);
  t.create_index("bad", "nr+nope", false);
  t.create_index("bad", "nr+", false);
  EXPECT_EQ(errors.seen.size(), 3u) << errors.messages();
  EXPECT_FALSE(files.exists("bad.idx"));
}

TEST(Index, MalformedIndexFilesAreReportedNamingTheFile) {
  MemoryFileSystem files;
  RecordingErrors errors;
  Table::create(files, "ti", {{"nr", 'C', 10, 0}, {"n", 'N', 3, 0}}, errors);
  Table t(errors, files);
  t.open("ti");
  for (int i = 1; i <= 100; ++i) {
    t.append_blank();
    t.set_text("nr", numbered("n", i));
  }
  t.create_index("nr", "nr", false);
  t.close();
  const std::string good = files.read("nr.idx");  // 3 leaves and a root at 2048
  ASSERT_EQ(good.size(), 2560u);

  auto patched = [&](std::size_t at, std::string bytes) {
    std::string f = good;
    f.replace(at, bytes.size(), bytes);
    return f;
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"header only", good.substr(0, 512)},
      {"cut in the middle", good.substr(0, 1500)},
      {"root outside the file", patched(0, "\x00\x10\x00\x00"s)},
      {"root not on a node", patched(0, "\x01\x02\x00\x00"s)},
      {"key length does not fit", patched(12, "\x0B\x00"s)},
      {"key length 0", patched(12, "\x00\x00"s)},
      {"unknown field", patched(16, "XX"s)},
      {"numeric field", patched(16, "N\0"s)},
      {"compact layout", patched(14, "\x20"s)},
      {"loop", patched(2048 + 12 + 10, "\x00\x00\x08\x00"s)},
      {"child outside", patched(2048 + 12 + 10, "\x00\x01\x00\x00"s)},
      {"record number 0", patched(512 + 12 + 10, "\x00\x00\x00\x00"s)},
      {"record number past the table", patched(512 + 12 + 10, "\x00\x00\x00\x65"s)},
      {"too many entries", patched(512 + 2, "\x24\x00"s)},
      {"leaves at two depths", patched(1024, "\x00\x00"s)},
  };
  for (const Case& c : cases) {
    errors.seen.clear();
    files.write("nr.idx", c.bytes);
    t.open("ti", {"nr"});
    ASSERT_EQ(errors.seen.size(), 1u) << c.what << "\n" << errors.messages();
    EXPECT_EQ(errors.seen[0].subject, "nr.idx") << c.what;
    EXPECT_NE(errors.seen[0].message.find("malformed index file"), std::string::npos)
        << c.what << ": " << errors.seen[0].message;
    EXPECT_TRUE(t.is_open());
    EXPECT_FALSE(t.seek("n1")) << c.what;  // no index: reported
    t.close();
    EXPECT_EQ(files.read("nr.idx"), c.bytes) << c.what << ": never written";
  }
  errors.seen.clear();
  t.open("ti", {"missing"});
  ASSERT_EQ(errors.seen.size(), 1u);
  EXPECT_EQ(errors.seen[0].subject, "missing.idx (No such file or directory)");
}

namespace {

// An index written at close names only records its table holds on disk: when
// the table's records cannot all be written (a full disk), the index is not
// written and an older file of that name is removed. Quit or Ignore alike.
TEST(Index, AnIndexIsNotWrittenWhenItsTablesRecordsCannotBe) {
  for (const bool quit : {false, true}) {
    MemoryFileSystem files;
    FailingErrors no_errors;
    Table::create(files, "ti", {{"NR", 'C', 10, 0}}, no_errors);
    files.write("nr.idx", "an earlier run's index");
    FaultInjectingFileSystem disk(files);
    RecordingErrors ignoring;
    QuittingErrors quitting;
    ErrorHandler& errors = quit ? static_cast<ErrorHandler&>(quitting) : ignoring;
    {
      Table ti(errors, disk);
      ti.open("ti");
      for (int i = 1; i <= 3000; ++i) {
        ti.append_blank();
        ti.set_text("nr", numbered("n", i));
        if (i == 1) ti.create_index("nr", "nr", false);
      }
      // The disk has room for the small index file, not for the records.
      disk.fail_on("ti.dbf", FsCall::kWrite, ENOSPC);
      try {
        ti.close();
      } catch (const RunEnded&) {
      }
    }
    const RecordingErrors& seen = quit ? quitting : ignoring;
    ASSERT_FALSE(seen.seen.empty()) << quit;
    EXPECT_EQ(seen.seen[0].message, "the table file cannot be written") << quit;
    EXPECT_FALSE(files.exists("nr.idx")) << quit << ": the index names records that ti.dbf does not hold";
    EXPECT_FALSE(files.exists("nr.idx.tmp")) << quit;
  }
}

// An index file that cannot be written is erased, so that no older file of
// that name disagrees with the table; when that fails too, the user hears of
// both.
TEST(Index, AnIndexFileThatCannotBeWrittenNorRemovedIsReportedTwice) {
  MemoryFileSystem files;
  FailingErrors no_errors;
  Table::create(files, "ti", {{"NR", 'C', 10, 0}}, no_errors);
  files.write("nr.idx", "an earlier run's index");
  FaultInjectingFileSystem disk(files);
  RecordingErrors errors;
  {
    Table ti(errors, disk);
    ti.open("ti");
    ti.append_blank();
    ti.set_text("nr", "n1");
    ti.create_index("nr", "nr", false);
    disk.fail_on("nr.idx.tmp", FsCall::kWrite, ENOSPC);
    disk.fail_on("nr.idx", FsCall::kErase, EACCES);
    ti.close();
  }
  ASSERT_EQ(errors.seen.size(), 2u) << errors.messages();
  EXPECT_EQ(errors.seen[0].message, "the index file cannot be written");
  EXPECT_EQ(errors.seen[0].subject, "nr.idx (No space left on device)");
  EXPECT_EQ(errors.seen[1].message, "the index file cannot be removed");
  EXPECT_EQ(errors.seen[1].subject, "nr.idx (Permission denied)");
}

}  // namespace
