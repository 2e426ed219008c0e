#include "extract/reference_sections.h"

namespace patmap::extract {

void extract_us_references(Page&, PageTables&) {}
void extract_foreign_references(Page&, PageTables&) {}
void extract_other_references(Page&, PageTables&) {}

}  // namespace patmap::extract
