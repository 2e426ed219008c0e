#include "extract/tables.h"

#include <string>
#include <vector>

#include "platform/structure_table.h"

namespace patmap::extract {

namespace {

using platform::Table;
using platform::Workspace;

using Row = platform::StructureRow;

struct TableDef {
  const char* name;
  int area;
  std::vector<Row> rows;
};

const std::vector<TableDef>& record_table_defs() {
  static const std::vector<TableDef> defs = {
      {"ti", kTi,
       {{"nr", "c", 10, {}},
        {"patnr", "c", 15, {}},
        {"ti", "c", 254, {}},
        {"year", "n", 4, {}},
        {"date", "c", 40, {}},
        {"abs", "m", {}, {}},
        {"applnr", "c", 10, {}},
        {"filed", "c", 18, {}},
        {"tc", "n", 2, {}},
        {"nrinv", "n", 3, 0},
        {"nrass", "n", 3, 0},
        {"address", "c", 254, {}},
        {"city", "c", 60, {}},
        {"zip", "c", 20, {}},
        {"country", "c", 60, {}}}},
      {"patref", kPatref,
       {{"nr", "c", 10, {}},
        {"patnr", "c", 20, {}},
        {"date", "c", 30, {}},
        {"name", "c", 50, {}},
        {"us", "c", 1, {}},
        {"refnr", "n", 10, {}}}},
      {"litref", kLitref,
       {{"nr", "c", 10, {}}, {"ref", "c", 254, {}}, {"fullref", "m", {}, {}}, {"refnr", "n", 10, {}}}},
      {"inv", kInv,
       {{"nr", "c", 10, {}},
        {"inv", "c", 160, {}},
        {"invnr", "n", 3, {}},
        {"city", "c", 60, {}},
        {"state", "c", 2, {}},
        {"country", "c", 2, {}}}},
      {"ass", kAss,
       {{"nr", "c", 10, {}},
        {"ass", "c", 160, {}},
        {"assnr", "n", 3, {}},
        {"city", "c", 60, {}},
        {"state", "c", 2, {}},
        {"country", "c", 2, {}}}},
      {"usclass", kUsclass, {{"nr", "c", 10, {}}, {"usclass", "c", 60, {}}, {"classnr", "n", 3, {}}}},
      {"intclass", kIntclass, {{"nr", "c", 10, {}}, {"intclass", "c", 60, {}}, {"classnr", "n", 3, {}}}},
  };
  return defs;
}

}  // namespace

void create_record_tables(Workspace& tables) {
  tables.files().erase("temp.dbf");
  Table& data = tables.area(kData);
  data.create_structure("temp");
  platform::make_table_from_rows(data, tables.files(), "data", {{"line", "c", 10, 30}});  // 30 * 256 + 10 = 7690 wide

  for (const TableDef& def : record_table_defs()) {
    Table& area = tables.area(def.area);
    area.open("temp");
    platform::empty_structure(area);
    platform::make_table_from_rows(area, tables.files(), def.name, def.rows);
    area.open(def.name);  // reopening the new empty table changes nothing that can be seen
  }
}

}  // namespace patmap::extract
