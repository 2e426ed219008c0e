#include "extract/page_loop.h"

#include <string>

#include "extract/class_sections.h"
#include "extract/line_table.h"
#include "extract/page.h"
#include "extract/page_lines.h"
#include "extract/people_sections.h"
#include "extract/record_sections.h"
#include "extract/reference_sections.h"
#include "extract/tables.h"
#include "platform/error.h"
#include "platform/text.h"

namespace patmap::extract {

namespace {
constexpr long long kWriteBackPages = 1000;
}

void extract_page(Page& page, PageTables& tables) {
  add_patent_record(page, tables);
  extract_header(page, tables);
  extract_title(page, tables);
  extract_abstract(page, tables);
  // Rebuilt on every page; from here on writes reach the page's own record
  // through a seek of its key, wherever the rebuild left the table.
  tables.ti.create_index("nr", "nr", false);
  extract_address(page, tables);
  extract_inventors(page, tables);
  extract_assignees(page, tables);
  extract_serial_number(page, tables);
  extract_filing_date(page, tables);
  extract_us_classes(page, tables);
  extract_international_classes(page, tables);
  extract_us_references(page, tables);
  extract_foreign_references(page, tables);
  extract_other_references(page, tables);
}

void extract_pages(platform::Workspace& workspace, platform::ErrorHandler& errors, const ConvertedPages& pages) {
  const long long start = pages.start;
  platform::Table& data = workspace.area(kData);
  PageTables tables{workspace.area(kTi),  workspace.area(kPatref),  workspace.area(kLitref),  workspace.area(kInv),
                    workspace.area(kAss), workspace.area(kUsclass), workspace.area(kIntclass)};
  platform::FileSystem& fs = workspace.files();
  const LineTable in_table(data);
  PageLines in_memory;
  auto not_made = pages.not_made.begin();

  for (long long n1 = start;; ++n1) {
    platform::check_break();
    // What is on disk holds every page up to here, so that a stop that cannot
    // be handled (a kill, a crash) loses at most the pages since. The line
    // table is left out: it is a work file, emptied on every page.
    if (n1 != start && (n1 - start) % kWriteBackPages == 0) {
      for (platform::Table* t :
           {&tables.ti, &tables.patref, &tables.litref, &tables.inv, &tables.ass, &tables.usclass, &tables.intclass})
        t->write_back();
    }
    std::string v1 = platform::trim(platform::str(n1));
    // Emptied before the test, so the line table is empty when the loop ends.
    in_memory.clear();
    if (data.record_count() > 0) {
      data.delete_all();
      data.pack();
    }
    std::string v1a = "p" + v1 + ".txt";
    // The copies this run's conversion wrote, and no other file: a copy of
    // that name that it could not replace belongs to somebody else.
    if (n1 >= pages.end) return;
    const bool made = not_made == pages.not_made.end() || not_made->page != n1;
    if (!made) ++not_made;

    // The page is held in memory, as the line table would hold it; a page too
    // large for that is read into the line table itself. A copy that was not
    // made is read as an empty page.
    const Lines* lines = &in_memory;
    std::unique_ptr<platform::File> file;
    std::int64_t size = 0;
    if (!made) {
      // nothing to read
    } else if (platform::Status s = fs.open_read(v1a, &file); !s.ok()) {
      errors.report({"the file cannot be opened", v1a + s.in_parentheses(), v1a});
    } else if (file->size(&size).ok() && size > PageLines::kLargestPage) {
      file.reset();
      data.import_text(v1a);
      lines = &in_table;
    } else if (platform::Status r = in_memory.load(*file, size); !r.ok()) {
      errors.report({"the file cannot be read", v1a + r.in_parentheses(), v1a});
    }
    file.reset();

    Page page(*lines, "n" + v1);
    try {
      extract_page(page, tables);
    } catch (...) {
      // A run that stops here leaves the page's lines in the line table, but
      // only where that costs no more than the page's own size: each line
      // takes a record of the line table's full width. Otherwise the line
      // table is left as it stands on disk.
      if (lines != &in_memory)
        data.close_without_writing();
      else if (static_cast<std::int64_t>(in_memory.size()) * (static_cast<std::int64_t>(kLineWidth) + 1) <= size)
        data.append_lines(in_memory.all());
      throw;
    }
  }
}

}  // namespace patmap::extract
