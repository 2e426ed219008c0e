// Reads tables, memo files and index files written by the engine with two
// readers nobody here wrote (Python dbfread, and Perl XBase's dbf_dump and
// index_dump) and compares what they read with what the engine was asked to
// write. To show that the comparison can fail, it also damages one byte of a
// header, of a memo block and of an index node in copies of the files and
// requires the check of each copy to fail.
//
// Exit status 0 when everything agrees, 1 otherwise.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/table.h"
#include "platform/text.h"
#include "tests/support/bytes.h"
#include "tests/support/errors.h"
#include "tests/support/program.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace patmap::platform;
using patmap::testing::read_file;
using patmap::testing::RecordingErrors;
using patmap::testing::run_program;
using patmap::testing::RunResult;
using patmap::testing::TempDir;
using patmap::testing::write_file;

namespace {

// --- what the engine was asked to write -------------------------------------

struct Value {
  // Each reader's value ends up as one of these: kNone is what a reader gives for an empty cell,
  // kText is compared byte for byte, and kNumber is compared by exact equality of the double.
  enum Kind { kNone, kText, kNumber } kind = kNone;
  std::string text;
  double number = 0;
};

// The expected contents of one table: the field specs with names upper-cased, and one Value per
// field for each appended record. Both reader checks derive the expected header from it as well as
// the expected cells.
struct Model {
  std::vector<FieldSpec> fields;
  std::vector<std::vector<Value>> records;
  // True when any field has type 'M'. Both checks then expect version 0x83 instead of 0x03.
  bool memo() const {
    return std::any_of(fields.begin(), fields.end(), [](const FieldSpec& f) { return f.type == 'M'; });
  }
  // Starts at 1 for the record's leading flag byte that dBase records carry. For ti the widths
  // 10+15+254+4+10+10+6 = 309 give 310.
  int record_length() const {
    int n = 1;
    for (const FieldSpec& f : fields) n += f.width;
    return n;
  }
};

// Each call goes both to the engine's Table and to the Model, so the model holds what a correct
// reader should find. text, number and memo act on the last appended record, so append() must come
// first, and close() ends the table before handing the model back.
class Writer {
 public:
  // The engine gets the specs in their given spelling. Only the model's copy is upper-cased,
  // because that is the spelling the checks compare the readers' field names against.
  Writer(const std::string& path, std::vector<FieldSpec> fields, ErrorHandler& errors)
      : table_(errors, FileSystem::posix()) {
    Table::create(FileSystem::posix(), path, fields, errors);
    table_.open(path);
    for (FieldSpec& f : fields) f.name = upper(f.name);
    model_.fields = std::move(fields);
  }
  // A blank record reads as empty text in 'C' fields and as None in the 'N' and 'M' fields.
  void append() {
    table_.append_blank();
    std::vector<Value> blank;
    for (const FieldSpec& f : model_.fields) {
      Value v;
      if (f.type == 'C') v.kind = Value::kText;  // a blank text reads as ""
      blank.push_back(v);
    }
    model_.records.push_back(blank);
  }
  // The model keeps only what fits the field width, with trailing blanks trimmed. A 20-character
  // value in the 15-wide patnr field is expected as its first 15 characters, while leading blanks
  // such as those of "  indented" stay.
  void text(int field, const std::string& value) {
    table_.set_text(field, value);
    Value& v = cell(field);
    v.kind = Value::kText;
    v.text = rtrim(value.substr(0, static_cast<std::size_t>(model_.fields[static_cast<std::size_t>(field)].width)));
  }
  // The expected number is the value formatted by str to the field's width and decimals and read
  // back by val. For fwordcount (10 wide, 5 decimals) the value 1/3 is expected with only five
  // decimals, not as the exact quotient.
  void number(int field, double value) {
    table_.set_number(field, value);
    const FieldSpec& f = model_.fields[static_cast<std::size_t>(field)];
    Value& v = cell(field);
    v.kind = Value::kNumber;
    v.number = val(str(value, f.width, f.decimals));  // the stored, rounded number
  }
  // Only the text before the first NUL is expected. A value that is blank after trimming, such as
  // "  ", is expected to read as None, like a record that was given no memo.
  void memo(int field, const std::string& value) {
    table_.set_memo(field, value);
    Value& v = cell(field);
    std::string stored = value.substr(0, value.find('\0'));
    v.kind = rtrim(stored).empty() ? Value::kNone : Value::kText;
    v.text = stored;
  }
  Model close() {
    table_.close();
    return model_;
  }

 private:
  // The last appended record; it exists only after append().
  Value& cell(int field) { return model_.records.back()[static_cast<std::size_t>(field)]; }
  Table table_;
  Model model_;
};

// --- running the readers ----------------------------------------------------------

// `program` (a path, or a name sought on PATH) run with `args`: its standard
// output and standard error together; `status` gets its exit status (127: it
// could not be started).
std::string run(const std::string& program, std::vector<std::string> args, int* status = nullptr) {
  // The program runs in the system temporary folder with empty standard input.
  const RunResult result = run_program(fs::temp_directory_path(), "", {program, std::move(args)});
  if (status) *status = result.status;
  return result.output;
}

// Printable ASCII is kept and every other byte becomes \xHH, so 0xE9 shows as "\xE9". Text longer
// than 120 characters is cut and followed by the original byte count.
std::string shown(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F)
      out += static_cast<char>(c);
    else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      out += b;
    }
  }
  return out.size() > 120 ? out.substr(0, 120) + "...(" + std::to_string(s.size()) + " bytes)" : out;
}

// Two hex digits make one byte, so "4e31" gives "N1". An odd last digit is dropped.
std::string from_hex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

using Problems = std::vector<std::string>;

std::string describe(const Value& v) {
  if (v.kind == Value::kNone) return "None";
  if (v.kind == Value::kNumber) return "number " + std::to_string(v.number);
  return "text \"" + shown(v.text) + "\"";
}

// Numbers can be compared with == because dbfread prints them with float.hex and strtod reads that
// hex form back to the identical double.
bool same(const Value& a, const Value& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == Value::kNumber) return a.number == b.number;
  return a.kind == Value::kNone || a.text == b.text;
}

// Text values are printed as latin-1 hex so that blanks, tabs, CR/LF and high bytes survive the
// whitespace splitting in check_dbfread. The H line carries version, record count, header length
// and record length.
const char* kDbfreadScript = R"PY(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='latin-1', char_decode_errors='strict')
h = t.header
print('H', h.dbversion, h.numrecords, h.headerlen, h.recordlen)
for f in t.fields:
    print('F', f.name, f.type, f.length, f.decimal_count)
for r in t:
    print('R')
    for k, v in r.items():
        if v is None:
            print('V', k, 'None')
        elif isinstance(v, str):
            print('V', k, 'text', v.encode('latin-1').hex())
        else:
            print('V', k, 'number', float(v).hex())
)PY";

// A nonzero exit from python3 returns that failure alone. Otherwise each output line is parsed by
// its tag, and the values are compared with the model by position.
Problems check_dbfread(const Model& m, const std::string& dbf, const std::string& script) {
  Problems problems;
  int status = 0;
  std::istringstream out(run("/usr/bin/python3", {script, dbf}, &status));
  if (status != 0) return {"dbfread failed: " + out.str()};
  std::string line;
  std::size_t record = 0, field = 0, fields_seen = 0;
  std::vector<std::vector<Value>> got;
  while (std::getline(out, line)) {
    std::istringstream in(line);
    std::string tag;
    in >> tag;
    if (tag == "H") {
      unsigned version, count, header, length;
      in >> version >> count >> header >> length;
      // dbfread prints the version byte in decimal, so this compares it with 131 or 3.
      if (version != (m.memo() ? 0x83u : 0x03u)) problems.push_back("version " + std::to_string(version));
      if (count != m.records.size()) problems.push_back("record count " + std::to_string(count));
      // One 32-byte descriptor per field, plus the 32-byte file header and one terminator byte.
      // ti's 7 fields give 257, and data's one field gives 65.
      if (header != 32 * (m.fields.size() + 1) + 1) problems.push_back("header length " + std::to_string(header));
      if (length != static_cast<unsigned>(m.record_length()))
        problems.push_back("record length " + std::to_string(length));
    } else if (tag == "F") {
      std::string name, type;
      int length, decimals;
      in >> name >> type >> length >> decimals;
      // Fields beyond the model's are reported and not compared.
      if (fields_seen >= m.fields.size()) {
        problems.push_back("extra field " + name);
        continue;
      }
      const FieldSpec& f = m.fields[fields_seen++];
      if (name != f.name || type != std::string(1, f.type) || length != f.width || decimals != f.decimals)
        problems.push_back("field " + name + " " + type + " " + std::to_string(length) + " " +
                           std::to_string(decimals) + ", expected " + f.name + " " + f.type + " " +
                           std::to_string(f.width) + " " + std::to_string(f.decimals));
    } else if (tag == "R") {
      got.emplace_back();
    } else if (tag == "V" && !got.empty()) {
      std::string name, kind, payload;
      in >> name >> kind >> payload;
      Value v;
      if (kind == "text") {
        v.kind = Value::kText;
        v.text = from_hex(payload);
      } else if (kind == "number") {
        v.kind = Value::kNumber;
        v.number = std::strtod(payload.c_str(), nullptr);
      }
      // A V line is added to the record opened by the last R; V lines before any R fall through to
      // "unexpected output".
      got.back().push_back(v);
    } else {
      problems.push_back("unexpected output: " + shown(line));
    }
  }
  if (fields_seen != m.fields.size()) problems.push_back("fields read: " + std::to_string(fields_seen));
  if (got.size() != m.records.size()) problems.push_back("records read: " + std::to_string(got.size()));
  // Only records present on both sides are compared; a count mismatch has already been reported.
  for (record = 0; record < std::min(got.size(), m.records.size()); ++record) {
    // A record with the wrong number of values is reported once, not field by field.
    if (got[record].size() != m.fields.size()) {
      problems.push_back("record " + std::to_string(record + 1) + ": " + std::to_string(got[record].size()) +
                         " values");
      continue;
    }
    for (field = 0; field < m.fields.size(); ++field)
      if (!same(got[record][field], m.records[record][field]))
        problems.push_back("record " + std::to_string(record + 1) + " field " + m.fields[field].name + ": read " +
                           describe(got[record][field]) + ", expected " + describe(m.records[record][field]));
  }
  return problems;
}

// dbf_dump runs twice: once with --info for the header and field table, and once to dump the
// records with control bytes as separators.
Problems check_dbf_dump(const Model& m, const std::string& dbf) {
  Problems problems;
  int status = 0;
  // The header as XBase reads it.
  std::istringstream info(run("dbf_dump", {"--info", dbf}, &status));
  if (status != 0) return {"dbf_dump --info failed: " + info.str()};
  std::string line;
  std::size_t fields_seen = 0;
  bool in_fields = false;
  std::map<std::string, std::string> head;
  while (std::getline(info, line)) {
    // The field table begins at the line starting "Num\tName". Before it, lines of the form
    // "key:\tvalue" fill head.
    if (line.rfind("Num\tName", 0) == 0) {
      in_fields = true;
      continue;
    }
    if (!in_fields) {
      std::size_t tab = line.find(":\t");
      if (tab != std::string::npos) head[line.substr(0, tab)] = line.substr(tab + 2);
      continue;
    }
    std::istringstream in(line);
    std::string number, name, type;
    int length = -1, decimals = -1;
    in >> number >> name >> type >> length >> decimals;
    if (fields_seen >= m.fields.size()) {
      problems.push_back("extra field " + name);
      continue;
    }
    const FieldSpec& f = m.fields[fields_seen++];
    if (name != f.name || type != std::string(1, f.type) || length != f.width || decimals != f.decimals)
      problems.push_back("dbf_dump field " + line);
  }
  if (fields_seen != m.fields.size()) problems.push_back("dbf_dump fields: " + std::to_string(fields_seen));
  // head[] inserts an empty string for a missing key, so a missing header line is reported as a
  // mismatch.
  if (head["Num of records"] != std::to_string(m.records.size()))
    problems.push_back("dbf_dump records " + head["Num of records"]);
  if (head["Header length"] != std::to_string(32 * (m.fields.size() + 1) + 1))
    problems.push_back("dbf_dump header length " + head["Header length"]);
  if (head["Record length"] != std::to_string(m.record_length()))
    problems.push_back("dbf_dump record length " + head["Record length"]);
  if (head["Version"].rfind(m.memo() ? "0x83" : "0x03", 0) != 0)
    problems.push_back("dbf_dump version " + head["Version"]);

  // The records: fields separated by 0x01, records ended by 0x02.
  std::string out = run("dbf_dump", {"--fs", "\x01", "--rs", "\x02", dbf}, &status);
  if (status != 0) return {"dbf_dump failed: " + out};
  std::vector<std::string> records;
  std::size_t start = 0, end;
  // Every record ends with 0x02, so any bytes after the last one are reported as trailing output.
  while ((end = out.find('\x02', start)) != std::string::npos) {
    records.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  if (start != out.size()) problems.push_back("dbf_dump trailing output: " + shown(out.substr(start)));
  if (records.size() != m.records.size())
    problems.push_back("dbf_dump records read: " + std::to_string(records.size()));
  for (std::size_t r = 0; r < std::min(records.size(), m.records.size()); ++r) {
    std::vector<std::string> cells;
    std::size_t s = 0, e;
    // n fields give n-1 separators; the text after the last one is the final cell.
    while ((e = records[r].find('\x01', s)) != std::string::npos) {
      cells.push_back(records[r].substr(s, e - s));
      s = e + 1;
    }
    cells.push_back(records[r].substr(s));
    if (cells.size() != m.fields.size()) {
      problems.push_back("dbf_dump record " + std::to_string(r + 1) + ": " + std::to_string(cells.size()) + " values");
      continue;
    }
    for (std::size_t f = 0; f < m.fields.size(); ++f) {
      const Value& want = m.records[r][f];
      const std::string& cell = cells[f];
      bool ok;
      // None must come out as an empty cell, and a number must parse by strtod to exactly the
      // model's value.
      if (want.kind == Value::kNone)
        ok = cell.empty();
      else if (want.kind == Value::kNumber)
        ok = !cell.empty() && std::strtod(cell.c_str(), nullptr) == want.number;
      else
        ok = cell == want.text;
      if (!ok)
        problems.push_back("dbf_dump record " + std::to_string(r + 1) + " field " + m.fields[f].name + ": read \"" +
                           shown(cell) + "\", expected " + describe(want));
    }
  }
  return problems;
}

using Entries = std::vector<std::pair<std::string, unsigned long>>;

// The entries in index order, one per key for a unique index.
Entries index_order(Entries entries, bool unique) {
  // Sorting by key and then by record number matches index order. For a unique index std::unique
  // keeps the first of each key, which is the lowest record number: "City 1" with TXUS keeps
  // record 1.
  std::sort(entries.begin(), entries.end());
  if (unique)
    entries.erase(
        std::unique(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        entries.end());
  return entries;
}

Entries parse_index_dump(const std::string& out) {
  Entries entries;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // Keys hold blanks from padding, so the record number is taken after the last space. A line
    // without a space counts as record 0.
    std::size_t space = line.rfind(' ');
    if (space == std::string::npos) {
      entries.emplace_back(line, 0);
      continue;
    }
    entries.emplace_back(line.substr(0, space), std::strtoul(line.c_str() + space + 1, nullptr, 10));
  }
  return entries;
}

// The whole listing is compared, but only the first differing entry is reported. Each seek value
// is then run with --start.
Problems check_index(const std::string& idx, const Entries& want, const std::vector<std::string>& seeks) {
  Problems problems;
  int status = 0;
  std::string out = run("index_dump", {"--type", "char", idx, "X"}, &status);
  if (status != 0) return {"index_dump failed: " + out};
  Entries got = parse_index_dump(out);
  if (got.size() != want.size())
    problems.push_back("index_dump listed " + std::to_string(got.size()) + " entries, expected " +
                       std::to_string(want.size()));
  for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
    if (got[i] != want[i]) {
      problems.push_back("entry " + std::to_string(i + 1) + ": \"" + shown(got[i].first) + "\" " +
                         std::to_string(got[i].second) + ", expected \"" + shown(want[i].first) + "\" " +
                         std::to_string(want[i].second));
      break;
    }
  for (const std::string& value : seeks) {
    // Pairing with 0 makes lower_bound stop at the lowest record number among equal keys. Unpadded
    // values still work, because "n7" sorts before "n7" padded to 10.
    auto it = std::lower_bound(want.begin(), want.end(), std::make_pair(value, 0ul));
    Entries first = parse_index_dump(run("index_dump", {"--type", "char", "--start", value, idx, "X"}));
    // A value past every key expects an empty listing; otherwise the first listed entry must equal
    // the expected one.
    if (it == want.end() ? !first.empty() : (first.empty() || first.front() != *it))
      problems.push_back("seek \"" + value + "\" reached " +
                         (first.empty() ? "nothing" : "\"" + shown(first.front().first) + "\""));
  }
  return problems;
}

// --- the files ------------------------------------------------------------------

struct Written {
  // The models of the two tables and the expected entries of the three indexes, in index order.
  Model ti, data;
  Entries nr, loc, city;
};

// Blank-pads or cuts to w, giving the fixed-width form of a character key.
std::string pad(std::string s, std::size_t w) {
  s.resize(w, ' ');
  return s;
}

Written write_files(const fs::path& dir, ErrorHandler& errors) {
  Written w;
  {
    Writer ti((dir / "ti").string(),
              {{"nr", 'C', 10, 0},
               {"patnr", 'C', 15, 0},
               {"ti", 'C', 254, 0},
               {"year", 'N', 4, 0},
               {"abs", 'M', 10, 0},
               {"fwordcount", 'N', 10, 5},
               {"weight", 'N', 6, 2}},
              errors);
    // The lengths just under, at and over 512, and one of 1503 bytes, cross the 512-byte memo
    // block boundaries. The abstracts also include CR/LF, tab and latin-1 bytes.
    const std::vector<std::string> abstracts = {std::string(600, 'a'),
                                                "",
                                                std::string(511, 'b'),
                                                std::string(512, 'c'),
                                                "  ",
                                                "Line one\r\nline two\twith a tab and \xE9\xE8 latin-1",
                                                std::string(1500, 'd') + "end",
                                                "cut at\0 the NUL"};
    // patnr stays blank when i%3==0, year is None when i%4==0, and the title is 254 't's when
    // i%5==0. The abstract is chosen by i%8, so i = 1, 9 and 17 get the empty one.
    for (int i = 1; i <= 24; ++i) {
      ti.append();
      ti.text(0, "n" + std::to_string(i));
      if (i % 3) ti.text(1, "US" + std::to_string(1000000 + i * 7));
      ti.text(2, i % 5 ? "Title " + std::to_string(i) + " of a patent, with  inner  blanks" : std::string(254, 't'));
      if (i % 4) ti.number(3, 1960 + i);
      const std::string& a = abstracts[static_cast<std::size_t>(i) % abstracts.size()];
      // Skipping the empty abstract leaves the memo as None.
      if (!a.empty()) ti.memo(4, a);
      ti.number(5, i / 3.0);
      ti.number(6, i % 2 ? -1.255 * i : 0.05);
    }
    w.ti = ti.close();
  }
  {
    Writer data((dir / "data").string(), {{"line", 'C', 7690, 0}}, errors);
    // The first line fills all 7690 bytes and ends in Z, so a reader that cuts the wide field
    // would show it.
    for (const std::string& line :
         {std::string(7689, 'x') + "Z", std::string("<HR>"), std::string(), std::string("  indented")}) {
      data.append();
      data.text(0, line);
    }
    w.data = data.close();
  }
  {
    // One index of short keys with three levels, one of long keys with four.
    Table t(errors, FileSystem::posix());
    Table::create(FileSystem::posix(), (dir / "pages").string(), {{"nr", 'C', 10, 0}}, errors);
    t.open((dir / "pages").string());
    // This index is made before any record exists, so the engine keeps it up to date on each
    // set_text. loc and city2 are instead built over existing records.
    t.create_index((dir / "nr").string(), "nr", false);
    for (unsigned long i = 1; i <= 1500; ++i) {
      t.append_blank();
      // i=700 and i=1400 reuse "n7", so "n7" appears three times, at records 7, 700 and 1400.
      std::string key = "n" + std::to_string(i % 700 == 0 ? 7 : i);  // some keys twice
      t.set_text("nr", key);
      w.nr.emplace_back(pad(key, 10), i);
    }
    t.close();
    w.nr = index_order(w.nr, false);

    Table::create(FileSystem::posix(), (dir / "temp2").string(),
                  {{"nr", 'C', 10, 0}, {"city", 'C', 60, 0}, {"state", 'C', 2, 0}, {"country", 'C', 2, 0}}, errors);
    t.open((dir / "temp2").string());
    for (unsigned long i = 1; i <= 1000; ++i) {
      t.append_blank();
      // i/3 is integer division, so each nr repeats up to three times, from n0 to n333. The city
      // cycles through 37 names, and state and country follow the parity of i.
      std::string nr = "n" + std::to_string(i / 3), city = "City " + std::to_string(i % 37),
                  state = i % 2 ? "TX" : "XX", country = i % 2 ? "US" : "DE";
      t.set_text("nr", nr);
      t.set_text("city", city);
      t.set_text("state", state);
      t.set_text("country", country);
      // The key is the padded fields joined: 10+60+2+2 = 74 bytes for loc, and 64 for city.
      w.loc.emplace_back(pad(nr, 10) + pad(city, 60) + state + country, i);
      w.city.emplace_back(pad(city, 60) + state + country, i);
    }
    t.create_index((dir / "loc").string(), "nr+city+state+country", false);
    // Since 37 is odd, every city occurs with both parities, so the unique index holds 74 keys.
    t.create_index((dir / "city2").string(), "city+state+country", true);
    t.close();
    w.loc = index_order(w.loc, false);
    w.city = index_order(w.city, true);
  }
  return w;
}

// Each problem is prefixed with the file and reader that found it.
Problems check_all(const fs::path& dir, const Written& w, const std::string& script) {
  Problems all;
  auto add = [&](const std::string& what, const Problems& p) {
    for (const std::string& s : p) all.push_back(what + ": " + s);
  };
  for (auto [name, model] : {std::pair{"ti", &w.ti}, std::pair{"data", &w.data}}) {
    std::string dbf = (dir / (std::string(name) + ".dbf")).string();
    add(std::string(name) + ".dbf (dbfread)", check_dbfread(*model, dbf, script));
    add(std::string(name) + ".dbf (dbf_dump)", check_dbf_dump(*model, dbf));
  }
  // "n9999" sorts after every key, including "n999" padded, so nothing is expected. "m" sorts
  // before every key.
  add("nr.idx", check_index((dir / "nr.idx").string(), w.nr, {"n7", "n1499", "n2", "n9999", "m"}));
  // "n333City 1" is unpadded, so it sorts after every "n333" key and the expected first entry is
  // the next key.
  add("loc.idx", check_index((dir / "loc.idx").string(), w.loc, {"n100", "n333City 1", "n5"}));
  // "Zzz" sorts after every "City" key, so the seek expects nothing.
  add("city2.idx", check_index((dir / "city2.idx").string(), w.city, {"City 1", "City 36", "Zzz"}));
  return all;
}

// Only regular files are copied, and existing ones are overwritten.
void copy_files(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from))
    if (e.is_regular_file()) fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
}

// Opening with in|out keeps the file's length and changes the byte at offset alone.
void flip(const fs::path& file, std::size_t offset, char value) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  f.put(value);
}

}  // namespace

// dbfread must import. For dbf_dump and index_dump only status 127 counts as missing, since --help
// may exit with another status.
int main() {
  int python = 0, dbf_dump = 0, index_dump = 0;
  run("/usr/bin/python3", {"-c", "import dbfread"}, &python);
  run("dbf_dump", {"--help"}, &dbf_dump);
  run("index_dump", {"--help"}, &index_dump);
  if (python != 0 || dbf_dump == 127 || index_dump == 127) {
    std::cerr << "the independent readers are missing: install python3-dbfread and libdbd-xbase-perl\n";
    return 1;
  }
  TempDir folder;
  const fs::path& dir = folder.path();
  fs::create_directories(dir / "files");
  const std::string script = (dir / "read.py").string();
  write_file(script, kDbfreadScript);

  // Any error the engine reports while writing counts as a failure.
  RecordingErrors errors;
  const Written w = write_files(dir / "files", errors);
  int failures = 0;
  for (const Error& e : errors.seen) {
    std::cerr << "engine error while writing: " << e.message << " [" << e.subject << "]\n";
    ++failures;
  }

  Problems problems = check_all(dir / "files", w, script);
  for (const std::string& p : problems) std::cerr << p << "\n";
  failures += static_cast<int>(problems.size());
  std::cout << "files read back by both readers: " << (problems.empty() ? "agree" : "DIFFER") << "\n";

  // One damaged byte must make the check fail.
  struct Damage {
    const char* what;
    const char* file;
    std::size_t offset;
    char value;
  };
  // Width 7690 is 30*256+10, so writing 31 into its high byte changes it to 7946. The record count
  // 24 becomes 23. The field descriptor of WEIGHT, ti's seventh field, starts at 32*7.
  const Damage damages[] = {
      {"decimals byte of WEIGHT in the header", "ti.dbf", 32 * 7 + 17, 3},
      {"high width byte of LINE in the header", "data.dbf", 32 + 17, 31},
      {"record count in the header", "ti.dbf", 4, 23},
      {"a byte of the first memo block", "ti.dbt", 512 + 300, 'A'},
      {"a key byte in the first leaf of nr.idx", "nr.idx", 512 + 12 + 14 + 1, '9'},
      {"a record number byte in a leaf of loc.idx", "loc.idx", 512 + 12 + 74 + 3, 99},
      {"a routing key in the root of city2.idx", "city2.idx", 0, 0},  // offset filled in below
  };
  int n = 0;
  // d is a copy, so the city2 offset filled in below stays out of the table.
  for (Damage d : damages) {
    const fs::path copy = dir / ("damaged-" + std::to_string(++n));
    copy_files(dir / "files", copy);
    if (std::string(d.file) == "city2.idx") {
      // The root names its children by their highest keys: lower the first one's.
      const std::string f = read_file(copy / d.file);
      // The root node's offset is read from the file's first two bytes, taken as a little-endian
      // number.
      std::size_t root = patmap::testing::le16_at(f, 0);
      d.offset = root + 12;
      d.value = 'A';
    }
    flip(copy / d.file, d.offset, d.value);
    // The damaged copy is checked against the undamaged models; finding no problem counts as a
    // failure.
    Problems found = check_all(copy, w, script);
    std::cout << "damaged " << d.what << ": " << (found.empty() ? "NOT NOTICED" : "noticed (" + found.front() + ")")
              << "\n";
    if (found.empty()) ++failures;
  }

  // On any failure the temporary folder is kept so the files can be examined.
  if (failures != 0) {
    folder.keep();
    std::cerr << "files kept in " << dir << "\n";
  }
  return failures == 0 ? 0 : 1;
}
