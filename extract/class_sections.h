// The current US classes and the international classes of a page.
#pragma once

#include "extract/page.h"

namespace patmap::extract {

void extract_us_classes(Page& page, PageTables& tables);
void extract_international_classes(Page& page, PageTables& tables);

}  // namespace patmap::extract
