// The steps that create and fill a page's patent record in "ti.dbf".
#pragma once

#include "extract/page.h"

namespace patmap::extract {

// Appends the page's patent record, holding the page key in `nr`.
void add_patent_record(const Page& page, PageTables& tables);
// Number, date text and year from the lines after "<HR>"; leaves the page at
// the date line for the title.
void extract_header(Page& page, PageTables& tables);
// The title text, searched forward from where the header stopped.
void extract_title(Page& page, PageTables& tables);
// The abstract after ">Abstract", into the memo field `abs`.
void extract_abstract(Page& page, PageTables& tables);
// These run after the index on `nr` is rebuilt and write to the page's own
// patent record, found through that index.
void extract_address(Page& page, PageTables& tables);
void extract_serial_number(Page& page, PageTables& tables);
void extract_filing_date(Page& page, PageTables& tables);

}  // namespace patmap::extract
