/*
 * Makes the line table and the seven record tables at run time through one structure table,
 * temp.dbf. The line table comes first, from a single wide character field. Then, for each entry
 * of the fixed list in order, temp.dbf is opened in that table's work area, emptied and filled
 * with the entry's field rows, and the named table made from them is opened there. The widths come
 * from the structs in tables.h that the extractors also cut to, so changing one changes both the
 * file layout and the cut.
 */
#include "extract/tables.h"

#include <string>
#include <string_view>
#include <vector>

#include "extract/line_table.h"
#include "platform/files.h"
#include "platform/structure_table.h"

namespace patmap::extract {

namespace {

using platform::Table;
using platform::Workspace;

using Row = platform::StructureRow;

// Each field row is name, type ("c", "n" or "m"), width and decimals; memo rows leave the width
// empty.
struct TableDef {
  const char* name;
  int area;
  std::vector<Row> rows;
};

// Built once, on the first call; the list's order is the order the tables are made in, so
// intclass, being last, leaves its rows in temp.dbf.
const std::vector<TableDef>& record_table_defs() {
  static const std::vector<TableDef> defs = {
      {"ti",
       kTi,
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
      {"patref",
       kPatref,
       {{"nr", "c", kKeyWidth, {}},
        {"patnr", "c", PatrefWidths::kPatnr, {}},
        {"date", "c", 30, {}},
        {"name", "c", PatrefWidths::kName, {}},
        {"us", "c", 1, {}},
        {"refnr", "n", 10, {}}}},
      {"litref",
       kLitref,
       {{"nr", "c", kKeyWidth, {}},
        {"ref", "c", LitrefWidths::kRef, {}},
        {"fullref", "m", {}, {}},
        {"refnr", "n", 10, {}}}},
      {"inv",
       kInv,
       {{"nr", "c", kKeyWidth, {}},
        {"inv", "c", PersonWidths::kName, {}},
        {"invnr", "n", 3, {}},
        {"city", "c", PersonWidths::kCity, {}},
        {"state", "c", PersonWidths::kState, {}},
        {"country", "c", PersonWidths::kCountry, {}}}},
      {"ass",
       kAss,
       {{"nr", "c", kKeyWidth, {}},
        {"ass", "c", PersonWidths::kName, {}},
        {"assnr", "n", 3, {}},
        {"city", "c", PersonWidths::kCity, {}},
        {"state", "c", PersonWidths::kState, {}},
        {"country", "c", PersonWidths::kCountry, {}}}},
      {"usclass",
       kUsclass,
       {{"nr", "c", kKeyWidth, {}}, {"usclass", "c", ClassWidths::kClass, {}}, {"classnr", "n", 3, {}}}},
      {"intclass",
       kIntclass,
       {{"nr", "c", kKeyWidth, {}}, {"intclass", "c", ClassWidths::kClass, {}}, {"classnr", "n", 3, {}}}},
  };
  return defs;
}

}  // namespace

void create_record_tables(Workspace& tables) {
  // Any earlier temp.dbf is erased, so the structure table is made anew.
  platform::erase_file(tables.files(), tables.errors(), "temp.dbf");
  Table& data = tables.area(kData);
  data.create_structure("temp");
  // A structure row keeps a character width above 255 as its low byte in the
  // length and its high byte in the decimals.
  constexpr int kWidth = static_cast<int>(kLineWidth);
  // Worked example: the test's LINE field shows 10 and 30, so a width of 7690 is stored as 7690 %
  // 256 = 10 in the length and 7690 / 256 = 30 in the decimals.
  platform::make_table_from_rows(data, tables.files(), tables.errors(), "data",
                                 {{kLineField, "c", kWidth % 256, kWidth / 256}});

  for (const TableDef& def : record_table_defs()) {
    Table& area = tables.area(def.area);
    // Each table is made from temp.dbf opened in that table's own area, so the tables already made
    // stay open in theirs.
    area.open("temp");
    // Emptying drops the previous table's rows, so each new table gets only its own fields.
    platform::empty_structure(area);
    platform::make_table_from_rows(area, tables.files(), tables.errors(), def.name, def.rows);
    area.open(def.name);  // reopening the new empty table changes nothing that can be seen
  }
}

}  // namespace patmap::extract
