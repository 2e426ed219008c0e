#include "stats/class_outputs.h"

#include <string>
#include <string_view>

#include "platform/echo_session.h"
#include "platform/files.h"
#include "platform/text.h"
#include "stats/head_strip.h"

namespace patmap::stats {

namespace p = patmap::platform;

namespace {

constexpr char kMapHeader[] = "id,label,x,y,normalized weight,cluster";

// A numeric field's stored value at the field's own width and decimals; a
// value that another tool stored wider than that is written whole.
std::string rendering(const p::Table& table, std::string_view field) {
  const double value = table.number(field);
  const p::FieldSpec& desc = table.field(table.field_index(field));
  return p::str_own_width(value, desc.width, desc.decimals);
}

}  // namespace

void write_class_outputs(p::Env& env, p::Table& classes, int level) {
  const std::string digit = std::to_string(level);

  if (level == 3) {
    p::EchoSession echo(env.console, env.errors, env.files, "labels.txt");
    env.console.print_line(kMapHeader);
    env.console.print_line("");
    echo.finish();
  }

  // Map file. "temp2.txt" is never written; erasing it too is deliberate.
  p::erase_file(env.files, env.errors, "temp.txt");
  p::erase_file(env.files, env.errors, "temp2.txt");
  classes.go_top();
  classes.copy_delimited("temp.txt", {"id", "label", "x", "y", "weight", "cluster"});
  head_strip_copy(env.files, env.errors,
                  {"temp.txt", "vos" + digit + ".txt", 10, kMapHeader, BlockConversion::kEofToBlank});

  // Vector file. The vertex count is fixed per level, whatever the table
  // holds: deliberate. Weights below 0.051 are zeroed for good, also in the
  // table.
  {
    p::EchoSession echo(env.console, env.errors, env.files, "ipc" + digit + ".vec");
    env.console.print_line(level == 3 ? "*Vertices 124" : "*Vertices 630");
    for (classes.go_top(); !classes.eof(); classes.skip()) {
      if (classes.number("weight") < 0.051) classes.set_number("weight", 0);
      env.console.print_line(p::trim(rendering(classes, "weight")));
    }
    env.console.print_line("");
    echo.finish();
  }

  // Class-list file: the ids of the weights that were kept, leading blanks
  // and all.
  p::erase_file(env.files, env.errors, "temp.txt");
  {
    p::EchoSession echo(env.console, env.errors, env.files, "temp.txt");
    for (classes.go_top(); !classes.eof(); classes.skip()) {
      if (classes.number("weight") > 0.05) env.console.print_line(p::rtrim(rendering(classes, "id")));
    }
    echo.finish();
  }
  head_strip_copy(env.files, env.errors, {"temp.txt", "ipc" + digit + ".cls", 1, "", BlockConversion::kEofToBlank});
}

}  // namespace patmap::stats
