// The page extraction: every text copy from the start number on, loaded into
// the line table and read section by section into the record tables.
#pragma once

#include "extract/page.h"
#include "platform/error.h"
#include "platform/table.h"
#include "platform/workspace.h"

namespace patmap::extract {

// The sections of one page, in the order the page loop reads them, into the
// page's rows of the record tables (the first is its new patent record).
void extract_page(Page& page, PageTables& tables);

// Runs with the tables of create_record_tables() open in work areas 1 to 8.
// Ends at the first page number without a text copy, which it returns,
// leaving the line table empty and "ti.dbf" with its index "nr" open.
long long extract_pages(platform::Workspace& tables, platform::ErrorHandler& errors, long long start);

}  // namespace patmap::extract
