// Whole-table copies: to a new table, and chosen fields to a delimited text file.
#include "platform/table.h"

#include <cerrno>

#include "platform/files.h"
#include "platform/table_impl.h"
#include "platform/text.h"

namespace patmap::platform {

void Table::copy_to(std::string_view new_name) {
  Impl& m = *impl_;
  if (!m.ensure_open()) return;
  const std::string path = with_extension(new_name, ".dbf");
  if (path == m.dbf_path) {
    m.report("a table cannot be copied onto itself", path, path);
    return;
  }
  // The copy is a table at every moment: created empty, then records are
  // added and the header counts them only once they are in the file.
  const std::vector<FieldSpec> fields = m.fields();
  create(m.fs, new_name, fields, m.errors, m.clock);
  std::unique_ptr<File> file;
  if (Status s = m.fs.open_write(path, &file); !s.ok()) {
    m.report("the file cannot be written", path + s.in_parentheses(), path);
    return;
  }
  DbfLayout layout;
  layout.fields = fields;
  complete_layout(layout);
  const bool memo = layout.has_memo();
  const std::string memo_path = memo_path_of(new_name);
  MemoFile new_memo;
  if (memo) {
    if (Status s = new_memo.open(m.fs, memo_path); !s.ok()) {
      m.report("the file cannot be written", memo_path + s.in_parentheses(), memo_path);
      return;
    }
  }
  DbfFile out;
  out.attach(m.fs, m.clock, path, std::move(file), layout);
  const int len = layout.record_length;
  Status failure;
  // A record just appended may already have gone to the file to make room in
  // memory; setting it then reads it back, which can fail.
  auto put = [&](std::string_view bytes) {
    if (Status s = out.set_bytes(out.append(), 0, len, bytes); !s.ok() && failure.ok()) failure = s;
  };
  for (m.go_top(); !m.at_end(); m.skip(1)) {
    if (!memo) {  // the record goes across as it stands
      put(m.record(m.pos));
      continue;
    }
    std::string rec = m.record(m.pos);
    rec.resize(static_cast<std::size_t>(len), ' ');
    for (int i = 0; i < m.field_count(); ++i) {
      const FieldSpec& f = layout.fields[static_cast<std::size_t>(i)];
      if (f.type != 'M') continue;
      std::string text = m.memo_text(i);
      std::string cell(static_cast<std::size_t>(f.width), ' ');
      if (!text.empty()) {
        std::string number = std::to_string(new_memo.append(text, &failure));
        if (number.size() <= cell.size() && number != "0")
          cell.replace(cell.size() - number.size(), number.size(), number);
      }
      rec.replace(static_cast<std::size_t>(m.offset(i)), cell.size(), cell);
    }
    put(rec);
  }
  // The texts reach the disk before the records that name their blocks.
  if (Status s = new_memo.sync(); !s.ok()) failure = s;
  if (Status s = out.flush(); !s.ok()) failure = s;
  if (!failure.ok()) m.report("the file cannot be written", path + failure.in_parentheses(), path);
}

void Table::copy_delimited(const std::string& path, const std::vector<std::string>& fields) {
  Impl& m = *impl_;
  if (!m.ensure_open()) return;
  std::vector<int> chosen;
  for (const std::string& f : fields) {
    int i = m.resolve(f);
    if (i >= 0 && m.fields()[static_cast<std::size_t>(i)].type != 'M') chosen.push_back(i);
  }
  NewFile out(m.fs, m.errors, path);
  if (!out.is_open()) return;
  for (m.go_top(); !m.at_end(); m.skip(1)) {
    const std::string& rec = m.record(m.pos);
    bool first = true;
    for (int i : chosen) {
      if (!first) out.append(',');
      first = false;
      std::string_view v = m.stored(rec, i);
      const FieldSpec& f = m.fields()[static_cast<std::size_t>(i)];
      if (f.type == 'C') {
        out.append('"');
        out.append(rtrim_view(v));
        out.append('"');
      } else if (f.type == 'N' || f.type == 'F') {
        // A number goes out as its rendering at the field's width and
        // decimals, whatever shape the stored text has (a blank reads 0);
        // one that another tool stored wider than that is written whole.
        out.append(trim(str_own_width(val(v), f.width, f.decimals)));
      } else {
        out.append(trim(v));
      }
    }
    out.append("\r\n");
  }
  out.finish();
}

}  // namespace patmap::platform
