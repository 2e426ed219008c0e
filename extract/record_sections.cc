#include "extract/record_sections.h"

#include <string>

#include "extract/tables.h"
#include "platform/text.h"

namespace patmap::extract {

namespace p = patmap::platform;

namespace {

// The serial number and the filing date share one shape: the value stands two
// lines after the marker, stored whole (a value too wide for its field is the
// platform's error, not cut silently).
void extract_value_after(Page& page, PageTables& tables, std::string_view marker, std::string_view field) {
  if (!page.find(marker)) return;
  page.forward(2);
  std::string vline = remove_tags(page.trimmed(), {"<B>", "</B>", "</TD>", "</TR>"});
  if (!seek_patent_record(tables.ti, page)) return;
  tables.ti.set_text(field, p::trim(vline));
}

}  // namespace

void add_patent_record(const Page& page, PageTables& tables) { append_row(tables.ti, page); }

void extract_header(Page& page, PageTables& tables) {
  page.find("<HR>");
  page.forward(3);
  // The position is found in the trimmed line and applied to the untrimmed
  // one, so a leading blank shifts the cut one character left: deliberate.
  std::string vline = page.trimmed();
  std::size_t pos = p::at("B>", vline);
  std::string vapplnr = p::rtrim(p::substr(page.text(), pos + 3));

  while (!page.contains(",") && !page.at_end()) page.forward(1);
  std::string vdate(page.text());
  double vyear = p::val(p::rtrim(p::substr(vdate, p::at(",", vdate) + 1)));

  p::Table& ti = tables.ti;
  ti.set_text("date", p::left(vdate, TiWidths::kDate));
  ti.set_number("year", vyear);
  ti.set_text("patnr", p::left(vapplnr, TiWidths::kPatnr));
}

void extract_title(Page& page, PageTables& tables) {
  while (!page.contains("<font") && !page.at_end()) page.forward(1);
  std::string vline = page.trimmed();
  // A "</font>" on the first title line does not end the title.
  page.forward(1);
  while (!page.contains("</font>") && !page.at_end()) {
    vline += " ";
    vline += page.trimmed();
    page.forward(1);
  }
  std::string vti = p::trim(p::substr(vline, p::at(">", vline) + 1));
  vti = remove_tags(std::move(vti), {"<B>", "</B>", "<I>", "</I>"});
  tables.ti.set_text("ti", p::left(vti, TiWidths::kTitle));
}

void extract_abstract(Page& page, PageTables& tables) {
  page.find(">Abstract");
  page.forward(1);
  if (page.at_end()) return;
  std::string_view first = page.text();
  std::string vline = p::rtrim(p::substr(first, p::at(">", first) + 1));
  // A "</P>" on the first abstract line stays in the text and does not end it.
  page.forward(1);
  while (!page.contains("</P>") && !page.at_end()) {
    vline += " ";
    vline += page.trimmed();
    page.forward(1);
  }
  tables.ti.set_memo("abs", vline);
}

void extract_address(Page& page, PageTables& tables) {
  if (!page.find("Correspondence Address:")) return;
  page.forward(2);
  std::string vline = page.trimmed();
  std::string vaddress = p::ltrim(p::substr(vline, p::rat(">", vline) + 1));
  page.forward(2);
  std::string vcity = page.trimmed();
  page.forward(1);
  std::string vzip = page.trimmed() + " ";
  page.forward(1);
  vzip += page.trimmed();
  page.forward(1);
  std::string vcountry = page.trimmed();

  p::Table& ti = tables.ti;
  if (!seek_patent_record(ti, page)) return;
  ti.set_text("address", p::left(vaddress, TiWidths::kAddress));
  ti.set_text("city", p::left(vcity, TiWidths::kCity));
  ti.set_text("zip", p::left(vzip, TiWidths::kZip));
  ti.set_text("country", p::left(vcountry, TiWidths::kCountry));
}

void extract_serial_number(Page& page, PageTables& tables) {
  extract_value_after(page, tables, "Serial No.:", "applnr");
}

void extract_filing_date(Page& page, PageTables& tables) { extract_value_after(page, tables, "Filed:", "filed"); }

}  // namespace patmap::extract
