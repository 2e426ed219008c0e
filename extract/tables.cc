#include "extract/tables.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extract/line_table.h"

namespace patmap::extract {

namespace {

using platform::Table;
using platform::Workspace;

// One structure row. A value a row never receives stays blank in "temp.dbf",
// which differs in the file from a stored 0: hence the optionals.
struct Row {
  std::string_view name;
  const char* type;
  std::optional<int> len;
  std::optional<int> dec;
};

struct TableDef {
  const char* name;
  int area;
  std::vector<Row> rows;
};

const std::vector<TableDef>& record_table_defs() {
  static const std::vector<TableDef> defs = {
      {"ti", kTi,
       {{"nr", "c", kKeyWidth, {}},
        {"patnr", "c", TiWidths::kPatnr, {}},
        {"ti", "c", TiWidths::kTitle, {}},
        {"year", "n", 4, {}},
        {"date", "c", TiWidths::kDate, {}},
        {"abs", "m", {}, {}},
        {"applnr", "c", 10, {}},
        {"filed", "c", 18, {}},
        {"tc", "n", 2, {}},
        {"nrinv", "n", 3, 0},
        {"nrass", "n", 3, 0},
        {"address", "c", TiWidths::kAddress, {}},
        {"city", "c", TiWidths::kCity, {}},
        {"zip", "c", TiWidths::kZip, {}},
        {"country", "c", TiWidths::kCountry, {}}}},
      {"patref", kPatref,
       {{"nr", "c", kKeyWidth, {}},
        {"patnr", "c", PatrefWidths::kPatnr, {}},
        {"date", "c", 30, {}},
        {"name", "c", PatrefWidths::kName, {}},
        {"us", "c", 1, {}},
        {"refnr", "n", 10, {}}}},
      {"litref", kLitref,
       {{"nr", "c", kKeyWidth, {}},
        {"ref", "c", LitrefWidths::kRef, {}},
        {"fullref", "m", {}, {}},
        {"refnr", "n", 10, {}}}},
      {"inv", kInv,
       {{"nr", "c", kKeyWidth, {}},
        {"inv", "c", PersonWidths::kName, {}},
        {"invnr", "n", 3, {}},
        {"city", "c", PersonWidths::kCity, {}},
        {"state", "c", PersonWidths::kState, {}},
        {"country", "c", PersonWidths::kCountry, {}}}},
      {"ass", kAss,
       {{"nr", "c", kKeyWidth, {}},
        {"ass", "c", PersonWidths::kName, {}},
        {"assnr", "n", 3, {}},
        {"city", "c", PersonWidths::kCity, {}},
        {"state", "c", PersonWidths::kState, {}},
        {"country", "c", PersonWidths::kCountry, {}}}},
      {"usclass", kUsclass,
       {{"nr", "c", kKeyWidth, {}}, {"usclass", "c", ClassWidths::kClass, {}}, {"classnr", "n", 3, {}}}},
      {"intclass", kIntclass,
       {{"nr", "c", kKeyWidth, {}}, {"intclass", "c", ClassWidths::kClass, {}}, {"classnr", "n", 3, {}}}},
  };
  return defs;
}

void write_rows(Table& structure, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    structure.append_blank();
    structure.set_text("field_name", row.name);
    structure.set_text("field_type", row.type);
    if (row.len) structure.set_number("field_len", *row.len);
    if (row.dec) structure.set_number("field_dec", *row.dec);
  }
}

void empty_structure(Table& structure) {
  structure.delete_all();
  structure.pack();
}

// Fills the (empty) structure table open in `area` and makes the table from it,
// which then stands open in that area in place of the structure table.
void make_table(Workspace& tables, Table& area, const char* name, const std::vector<Row>& rows) {
  write_rows(area, rows);
  tables.files().erase(std::string(name) + ".dbf");
  area.create_from_structure(name);
}

}  // namespace

void create_record_tables(Workspace& tables) {
  tables.files().erase("temp.dbf");
  Table& data = tables.area(kData);
  data.create_structure("temp");
  // A structure row keeps a character width above 255 as its low byte in the
  // length and its high byte in the decimals.
  constexpr int kWidth = static_cast<int>(kLineWidth);
  make_table(tables, data, "data", {{kLineField, "c", kWidth % 256, kWidth / 256}});

  for (const TableDef& def : record_table_defs()) {
    Table& area = tables.area(def.area);
    area.open("temp");
    empty_structure(area);
    make_table(tables, area, def.name, def.rows);
    area.open(def.name);  // reopening the new empty table changes nothing that can be seen
  }
}

void create_words_table(Workspace& tables) {
  tables.files().erase("temp.dbf");
  Table& area = tables.area(1);
  area.create_structure("temp");
  empty_structure(area);
  make_table(tables, area, "words",
             {{"word", "c", 80, {}},
              {"varname", "c", 10, {}},
              {"patcount", "n", 6, 0},
              {"wordcount", "n", 6, 0},
              {"fwordcount", "n", 10, 5}});
  area.open("words");
}

}  // namespace patmap::extract
