/*
 * Empties a structure table, or fills it with one row per field and has the table engine make the
 * named table from those rows, replacing any old file of that name.
 */
#include "platform/structure_table.h"

#include <string>

#include "platform/files.h"

namespace patmap::platform {

void empty_structure(Table& area) {
  area.delete_all();
  area.pack();
}

void make_table_from_rows(Table& area, FileSystem& fs, ErrorHandler& errors, std::string_view name,
                          const std::vector<StructureRow>& rows) {
  for (const StructureRow& row : rows) {
    area.append_blank();
    area.set_text("field_name", row.name);
    area.set_text("field_type", row.type);
    // A row without a length or decimals keeps the blank it was appended with, not a stored 0.
    if (row.len) area.set_number("field_len", *row.len);
    if (row.dec) area.set_number("field_dec", *row.dec);
  }
  erase_file(fs, errors, std::string(name) + ".dbf");
  area.create_from_structure(name);
}

}  // namespace patmap::platform
