// Reading the tables a run wrote, for end-to-end tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/table.h"

namespace patmap::testing {

// Every record of "<path>" (a table name without ".dbf") as field name ->
// value without trailing blanks (memo fields: their text).
std::vector<std::map<std::string, std::string>> read_table(const std::string& path);

// Joins `lines` with line feeds, as a saved page would hold them.
std::string page_of(const std::vector<std::string>& lines);

}  // namespace patmap::testing
