// The cited US and foreign patents and the other references of a page.
#pragma once

#include "extract/page.h"

namespace patmap::extract {

void extract_us_references(Page& page, PageTables& tables);
void extract_foreign_references(Page& page, PageTables& tables);
void extract_other_references(Page& page, PageTables& tables);

}  // namespace patmap::extract
