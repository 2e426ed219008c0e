// Making a table from a field list through the structure table "temp.dbf":
// one structure row per field, from which the table engine creates the new
// table. The program makes all of its own tables this way.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/table.h"

namespace patmap::platform {

// One field of the table to be made. A value a row never receives stays
// blank in the structure table, which differs in the file from a stored 0:
// hence the optionals.
struct StructureRow {
  std::string_view name;  // lower case; stored upper case
  const char* type;       // "c", "n" or "m"
  std::optional<int> len;
  std::optional<int> dec;
};

// Marks every row of the structure table open in `area` deleted and packs it.
void empty_structure(Table& area);

// Writes `rows` into the empty structure table open in `area`, erases
// "<name>.dbf" (silently when it is not there; a failure is the platform's
// error) and creates the new empty
// table from the rows; it then stands open in `area` in place of the
// structure table, which is closed holding the rows.
void make_table_from_rows(Table& area, FileSystem& fs, ErrorHandler& errors, std::string_view name,
                          const std::vector<StructureRow>& rows);

}  // namespace patmap::platform
