// The page extraction: every text copy from the start number on, loaded into
// the line table and read section by section into the record tables.
#pragma once

#include "extract/convert.h"
#include "extract/page.h"
#include "platform/error.h"
#include "platform/table.h"
#include "platform/workspace.h"

namespace patmap::extract {

// The sections of one page, in the order the page loop reads them, into the
// page's rows of the record tables (the first is its new patent record).
void extract_page(Page& page, PageTables& tables);

// Runs with the tables of create_record_tables() open in work areas 1 to 8,
// over the text copies that the conversion wrote (`pages`), and ends after the
// last of them, leaving the line table empty and "ti.dbf" with its index "nr"
// open.
void extract_pages(platform::Workspace& tables, platform::ErrorHandler& errors, const ConvertedPages& pages);

}  // namespace patmap::extract
