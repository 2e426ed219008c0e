/*
 * Reads every record of a table into maps of lower-cased field name to right-trimmed text, either
 * from the disk or through a given FileSystem, and joins lines into a page. The path-only overload
 * forwards to the FileSystem one. A table that does not open adds a test failure and yields an
 * empty list, so callers still get a value to check.
 */
#include "tests/support/tables.h"

#include <gtest/gtest.h>

#include "platform/table.h"
#include "platform/text.h"
#include "tests/support/errors.h"

namespace patmap::testing {

std::vector<std::map<std::string, std::string>> read_table(const std::string& path) {
  return read_table(platform::FileSystem::posix(), path);
}

std::vector<std::map<std::string, std::string>> read_table(platform::FileSystem& files, const std::string& path) {
  FailingErrors errors;
  platform::Table table(errors, files);
  table.open(path);
  std::vector<std::map<std::string, std::string>> rows;
  if (!table.is_open()) {
    ADD_FAILURE() << "the table " << path << " cannot be read";
    return rows;
  }
  // go_top starts the walk at the first record, and skip(1) steps on until eof, so each record
  // becomes one row in table order.
  for (table.go_top(); !table.eof(); table.skip(1)) {
    std::map<std::string, std::string> row;
    for (int i = 0; i < table.field_count(); ++i)
      row[platform::lower(table.field(i).name)] = platform::rtrim(table.text(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string page_of(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) {
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace patmap::testing
