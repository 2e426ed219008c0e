// The text import: one record per line of a text file.
#include "platform/table.h"

#include <algorithm>
#include <vector>

#include "platform/table_impl.h"

namespace patmap::platform {

void Table::import_text(const std::string& path) {
  Impl& m = *impl_;
  if (!m.ensure_open()) return;
  std::unique_ptr<File> in;
  if (Status s = m.fs.open_read(path, &in); !s.ok()) {
    m.report("the file cannot be opened", path + s.in_parentheses());
    return;
  }
  if (!m.ensure_writable()) return;
  // A piece holds at most the record's width, 2 per field and 1023 bytes more.
  std::size_t limit = 1023 + 2 * static_cast<std::size_t>(m.field_count());
  for (const FieldSpec& f : m.fields()) limit += static_cast<std::size_t>(f.width);
  const std::size_t width = static_cast<std::size_t>(m.fields().front().width);

  auto emit = [&](std::string_view piece) {
    std::size_t nul = piece.find('\0');
    if (nul != std::string_view::npos) piece = piece.substr(0, nul);
    while (!piece.empty() && (piece.back() == '\r' || piece.back() == '\n' || piece.back() == '\x1A')) piece.remove_suffix(1);
    if (piece.size() > width) piece = piece.substr(0, width);
    check_break();
    m.append_record();
    m.store(0, piece);
  };

  std::string piece;
  std::vector<char> chunk(1 << 16);
  std::int64_t offset = 0;
  while (true) {
    check_break();
    std::size_t got = 0;
    if (Status s = in->read_at(offset, chunk.data(), chunk.size(), &got); !s.ok()) {
      m.report("the file cannot be read", path + s.in_parentheses());
      break;
    }
    if (got == 0) break;
    offset += static_cast<std::int64_t>(got);
    std::string_view data(chunk.data(), got);
    while (!data.empty()) {
      std::size_t room = limit - piece.size();
      std::size_t lf = data.substr(0, room).find('\n');
      std::size_t take = lf == std::string_view::npos ? std::min(room, data.size()) : lf + 1;
      piece.append(data.substr(0, take));
      data.remove_prefix(take);
      if (lf != std::string_view::npos || piece.size() == limit) {
        emit(piece);
        piece.clear();
      }
    }
  }
  if (!piece.empty()) emit(piece);
}

}  // namespace patmap::platform
