#include "extract/reference_sections.h"

#include <string>

#include "extract/tables.h"
#include "platform/text.h"

namespace patmap::extract {

namespace p = patmap::platform;

namespace {

// A reference longer than its field also goes whole to the memo.
constexpr std::size_t kMemoAbove = LitrefWidths::kRef;
// One less for the last reference: a last text of exactly the field's width also goes to the memo. Deliberate.
constexpr std::size_t kLastMemoAbove = LitrefWidths::kRef - 1;

// The cited-patent sections: from the line after the marker until a line that
// is empty or begins below the blank; a row for each line that `is_reference`
// picks, with the date and name from the two lines after it.
template <typename IsReference, typename Number>
void extract_cited_patents(Page& page, p::Table& patref, std::string_view marker, int first_refnr, std::string_view us,
                           IsReference is_reference, Number number) {
  if (!page.find(marker)) return;
  int vref = first_refnr;
  page.forward(1);
  while (!p::below_blank(page.text()) && !page.at_end()) {
    if (is_reference(page)) {
      std::string vpatnr = number(page.trimmed());
      page.forward(1);
      std::string vdate = text_before(page.text(), "<");
      page.forward(1);
      std::string vname = text_before(page.text(), "<");
      append_row(patref, page);
      patref.set_text("us", us);
      patref.set_number("refnr", vref);
      patref.set_text("patnr", vpatnr);
      patref.set_text("date", vdate);  // stored whole: too wide is the platform's error
      patref.set_text("name", p::left(vname, PatrefWidths::kName));
      ++vref;
    }
    page.forward(1);
  }
}

void add_other_reference(Page& page, p::Table& litref, int vref, const std::string& vline, std::size_t memo_above) {
  append_row(litref, page);
  litref.set_number("refnr", vref);
  litref.set_text("ref", p::left(vline, LitrefWidths::kRef));
  if (vline.size() > memo_above) litref.set_memo("fullref", vline);
}

// The text after the last "<BR>"; without one, from the fourth character on.
std::string after_last_break(std::string_view text) { return p::substr(text, p::rat("<BR>", text) + 4); }

}  // namespace

void extract_us_references(Page& page, PageTables& tables) {
  extract_cited_patents(
      page, tables.patref, "U.S. Patent Documents", 1, "Y", [](const Page& line) { return line.contains("<a href="); },
      [](const std::string& vline) {
        std::string from_href = p::substr(vline, p::at("href", vline));
        return text_before(p::substr(from_href, p::at(">", from_href) + 1), "<");
      });
}

void extract_foreign_references(Page& page, PageTables& tables) {
  extract_cited_patents(
      page, tables.patref, "Foreign Patent Documents", 1001, "N",
      [](const Page& line) { return line.contains("=left"); },
      [](const std::string& vline) {
        // "=left" and the two characters after it are dropped
        return p::left(text_before(p::substr(vline, p::at("=left", vline) + 7), "<"), PatrefWidths::kPatnr);
      });
}

void extract_other_references(Page& page, PageTables& tables) {
  bool vhelp = false;  // the end flag: a joined continuation line held "</TD>"
  if (!page.find("Other References")) return;
  p::Table& litref = tables.litref;
  int vref = 1;
  while (!page.contains("</TD>") && !page.at_end()) {
    std::string vline = p::rtrim(after_last_break(page.text()));
    page.forward(1);
    if (first_byte(page) != '.') {
      std::string vline2;
      if (page.contains("</TD>")) {
        vline2 = text_before(page.text(), "</TD>");
        vhelp = true;
      } else {
        vline2 = std::string(page.text());
      }
      vline += " ";
      vline += p::rtrim(vline2);
    } else {
      page.back();
      vhelp = false;
    }
    add_other_reference(page, litref, vref, vline, kMemoAbove);
    ++vref;
    if (vhelp) {
      page.forward(1);
      break;
    }
    page.forward(1);
  }
  if (!vhelp) {
    std::string vline = p::rtrim(after_last_break(text_before(page.text(), "</TD>")));
    add_other_reference(page, litref, vref, vline, kLastMemoAbove);
  }
}

}  // namespace patmap::extract
