// Fuzz target for the table reader: a table file, its memo file and an index
// file made of the input bytes are opened and read through the engine, which
// must report what is wrong and never crash, hang or read out of bounds.
//
// Input: two little-endian 16-bit lengths, then the table file's bytes, the
// memo file's bytes and the index file's bytes (the rest).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/table.h"

namespace {

using patmap::platform::FileSystem;
using patmap::platform::IgnoringErrorHandler;
using patmap::platform::Table;

const std::filesystem::path& folder() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("patmap-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

void write(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void read_current(Table& t) {
  for (int i = 0; i < t.field_count() && i < 64; ++i) {
    (void)t.text(i);
    (void)t.text_view(i);
    char type = t.field(i).type;
    if (type == 'N' || type == 'F') (void)t.number(i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::size_t dbf_len = static_cast<std::size_t>(data[0] | data[1] << 8);
  std::size_t dbt_len = static_cast<std::size_t>(data[2] | data[3] << 8);
  in.remove_prefix(4);
  std::string_view dbf = in.substr(0, dbf_len);
  in.remove_prefix(dbf.size());
  std::string_view dbt = in.substr(0, dbt_len);
  in.remove_prefix(dbt.size());
  const auto base = folder() / "t";
  write(base.string() + ".dbf", dbf);
  write(base.string() + ".dbt", dbt);
  write(base.string() + ".idx", in);

  IgnoringErrorHandler ignore;
  Table t(ignore, FileSystem::posix());
  t.open(base.string(), {base.string()});
  if (!t.is_open()) return 0;
  int n = 0;
  for (t.go_top(); !t.eof() && n < 64; t.skip(), ++n) read_current(t);
  t.skip(-1);  // from the end: the last record
  read_current(t);
  t.skip(-1);
  read_current(t);
  t.go_to(t.record_count());
  read_current(t);
  if (t.field_count() > 0 && t.field(0).type == 'C') {
    t.seek(t.text_view(0));
    read_current(t);
  }
  // Writing to a table that opened must keep it readable.
  t.close_indexes();
  if (t.record_count() < 256) {
    t.append_blank();
    for (int i = 0; i < t.field_count() && i < 16; ++i) {
      char type = t.field(i).type;
      if (type == 'N' || type == 'F')
        t.set_number(i, 12.5);
      else if (type == 'M')
        t.set_memo(i, "memo");
      else
        t.set_text(i, "x");
    }
    t.close();
    t.open(base.string());
    for (t.go_top(); !t.eof() && n < 128; t.skip(), ++n) read_current(t);
  }
  return 0;
}
