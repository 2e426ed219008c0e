// Inventors and assignees of a page, with their normalised locations.
#pragma once

#include "extract/page.h"

namespace patmap::extract {

void extract_inventors(Page& page, PageTables& tables);
void extract_assignees(Page& page, PageTables& tables);

}  // namespace patmap::extract
