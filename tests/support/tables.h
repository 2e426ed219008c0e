// Pages and tables for end-to-end tests: a page made of lines, and the
// records of a table a run wrote.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace patmap::testing {

// Every record of "<path>.dbf" (`path` a table name without ".dbf") as field
// name -> value without trailing blanks (memo fields: their text). A table
// that is missing or cannot be read whole fails the test.
std::vector<std::map<std::string, std::string>> read_table(const std::string& path);
// The same, read through `files` (the twin in memory, say).
std::vector<std::map<std::string, std::string>> read_table(platform::FileSystem& files, const std::string& path);

// Joins `lines` with line feeds, as a saved page would hold them.
std::string page_of(const std::vector<std::string>& lines);

}  // namespace patmap::testing
