#include "extract/people_sections.h"

#include <string>

#include "extract/location.h"
#include "extract/tables.h"
#include "platform/text.h"

namespace patmap::extract {

namespace p = patmap::platform;

namespace {

// A line reads as empty when, without its trailing blanks, it is empty or
// begins with a byte below the blank (a tab, say).
bool reads_empty(const Page& page) { return p::below_blank(page.text()); }

bool is_break_line(const Page& page) { return p::equals_exact(page.text(), "<BR>"); }

std::string capitalised(const std::string& text) { return p::upper(p::left(text, 1)) + p::lower(p::substr(text, 2)); }

void append_person(p::Table& table, const Page& page, std::string_view name_field, std::string_view number_field,
                   int number, const std::string& name, const Location& location) {
  Location kept = stored(location);
  append_row(table, page);
  table.set_number(number_field, number);
  table.set_text(name_field, p::left(name, PersonWidths::kName));
  table.set_text("country", kept.country);
  table.set_text("state", kept.state);
  table.set_text("city", kept.city);
}

void write_count(PageTables& tables, const Page& page, std::string_view field, int count) {
  if (seek_patent_record(tables.ti, page)) tables.ti.set_number(field, count);
}

}  // namespace

void extract_inventors(Page& page, PageTables& tables) {
  if (!page.find("Inventors:")) return;
  page.forward(2);
  int vinvnr = 1;
  // One inventor per line: only the first name of a line is read.
  while (page.contains("<B>") && !page.at_end()) {
    std::string_view line = page.text();
    std::string vinv = text_before(p::substr(line, p::at("B>", line) + 2), "</B");
    if (p::begins_with(vinv, ";")) vinv = p::substr(vinv, 3);
    Location location = inventor_location(line);
    append_person(tables.inv, page, "inv", "invnr", vinvnr, vinv, location);
    ++vinvnr;
    page.forward(1);
  }
  write_count(tables, page, "nrinv", vinvnr - 1);
}

void extract_assignees(Page& page, PageTables& tables) {
  if (!page.find("Assignee:")) return;
  page.forward(3);
  int vassnr = 1;
  bool vhelp = false;  // the last-assignee flag: the assignee being read is the section's last
  while (!reads_empty(page) && !page.at_end() && !vhelp) {
    // A line with a number above 0 at positions 4 to 7 is passed over.
    if (p::val(p::substr(page.text(), 4, 4)) > 0) {
      page.forward(1);
      continue;
    }
    if (is_break_line(page)) {
      page.forward(1);
      if (reads_empty(page)) break;
    }
    std::string vass = p::trim(page.text());
    vass = remove_tags(vass, {"<B>", "</B>", "<BR>"});
    vass = capitalised(p::ltrim(vass));

    page.forward(1);
    if (reads_empty(page)) vhelp = true;
    Location location;
    if (is_break_line(page)) {
      location = empty_location();
    } else {
      std::string city_line(page.text());
      page.forward(1);
      location = assignee_location(city_line, page.text());
    }
    append_person(tables.ass, page, "ass", "assnr", vassnr, vass, location);
    ++vassnr;
    page.forward(1);
  }
  write_count(tables, page, "nrass", vassnr - 1);
}

}  // namespace patmap::extract
