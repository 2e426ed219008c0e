// The page extraction: every text copy from the start number on, loaded into
// the line table and read section by section into the record tables.
#pragma once

#include "platform/table.h"
#include "platform/workspace.h"

namespace patmap::extract {

// Runs with the tables of create_record_tables() open in work areas 1 to 8.
// Ends at the first page number without a text copy, which it returns,
// leaving the line table empty and "ti.dbf" with its index "nr" open.
long long extract_pages(platform::Workspace& tables, long long start);

}  // namespace patmap::extract
