// The text import: one record per line of a text file.
#include "platform/table.h"

#include <vector>

#include "platform/table_impl.h"
#include "platform/text_import.h"

namespace patmap::platform {

void Table::import_text(const std::string& path) {
  Impl& m = *impl_;
  if (!m.ensure_open()) return;
  std::unique_ptr<File> in;
  if (Status s = m.fs.open_read(path, &in); !s.ok()) {
    m.report("the file cannot be opened", path + s.in_parentheses(), path);
    return;
  }
  // Write access is checked only after the input has opened, so an unreadable input is reported on
  // its own.
  if (!m.ensure_writable()) return;
  // Each piece of text goes into the first field, so that field's width is passed in; the limit
  // takes the record length less its deletion-flag byte, and the field count.
  TextImport rule(static_cast<std::size_t>(m.fields().front().width),
                  TextImport::piece_limit(static_cast<std::size_t>(m.dbf.layout().record_length - 1),
                                          static_cast<std::size_t>(m.field_count())));
  auto append = [&m](std::string_view text) {
    check_break();
    m.append_record();
    m.store(0, text);
  };
  // The input is read in 64 KiB chunks at rising offsets; a failed read is reported and ends the
  // loop.
  std::vector<char> chunk(1 << 16);
  std::int64_t offset = 0;
  while (true) {
    check_break();
    std::size_t got = 0;
    if (Status s = in->read_at(offset, chunk.data(), chunk.size(), &got); !s.ok()) {
      m.report("the file cannot be read", path + s.in_parentheses(), path);
      break;
    }
    if (got == 0) break;
    offset += static_cast<std::int64_t>(got);
    rule.feed(std::string_view(chunk.data(), got), append);
  }
  // Also runs after a failed read, so text the rule still holds is appended.
  rule.finish(append);
}

void Table::append_lines(const std::vector<std::string_view>& lines) {
  Impl& m = *impl_;
  // Unlike import_text, no break check runs between lines.
  if (!m.ensure_writable()) return;
  for (std::string_view text : lines) {
    m.append_record();
    m.store(0, text);
  }
}

}  // namespace patmap::platform
