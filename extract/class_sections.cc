#include "extract/class_sections.h"

#include <string>

#include "extract/tables.h"
#include "platform/text.h"

namespace patmap::extract {

namespace p = patmap::platform;

namespace {

// Both class sections: the one line after the marker, cleaned, split at ";",
// one row per part holding the text after the part's last ">".
void extract_classes(Page& page, p::Table& table, std::string_view marker, std::string_view field,
                     std::string (*clean)(std::string)) {
  if (!page.find(marker)) return;
  page.forward(1);
  std::string vline = page.trimmed();
  vline = clean(p::substr(vline, p::at(">", vline) + 1));

  int vclassnr = 1;
  while (p::contains(vline, ";")) {
    std::size_t semicolon = p::at(";", vline);
    std::string vclass = p::left(vline, semicolon - 1);
    vline = p::substr(vline, semicolon + 1);
    vclass = p::substr(vclass, p::rat(">", vclass) + 1);
    append_row(table, page);
    // stored whole: a class text too wide for its field is the platform's error
    table.set_text(field, p::ltrim(vclass));
    table.set_number("classnr", vclassnr);
    ++vclassnr;
  }
  std::string vclass = p::ltrim(p::substr(vline, p::rat(">", vline) + 1));
  append_row(table, page);
  table.set_text(field, p::left(vclass, ClassWidths::kClass));  // the last row is cut, never an error
  table.set_number("classnr", vclassnr);
}

std::string clean_us(std::string text) {
  return remove_tags(std::move(text), {"<B>", "</B>", "<I>", "</I>", "</TD>", "</TR>"});
}

// "<I>" and "</I>" stay here: a class between them yields an empty text.
std::string clean_international(std::string text) {
  return p::replace_all(remove_tags(std::move(text), {"<B>", "</B>", "</TD>", "</TR>"}), "&nbsp", " ");
}

}  // namespace

void extract_us_classes(Page& page, PageTables& tables) {
  extract_classes(page, tables.usclass, "Current U.S. Class:", "usclass", clean_us);
}

void extract_international_classes(Page& page, PageTables& tables) {
  extract_classes(page, tables.intclass, "International Class:", "intclass", clean_international);
}

}  // namespace patmap::extract
