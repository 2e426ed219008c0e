#include "extract/class_sections.h"

namespace patmap::extract {

void extract_us_classes(Page&, PageTables&) {}
void extract_international_classes(Page&, PageTables&) {}

}  // namespace patmap::extract
