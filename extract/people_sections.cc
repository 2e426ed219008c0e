#include "extract/people_sections.h"

namespace patmap::extract {

void extract_inventors(Page&, PageTables&) {}
void extract_assignees(Page&, PageTables&) {}

}  // namespace patmap::extract
