#include "stats/class_outputs.h"

#include <string>
#include <string_view>

#include "platform/echo.h"
#include "platform/files.h"
#include "platform/text.h"
#include "stats/head_strip.h"

namespace patmap::stats {

namespace p = patmap::platform;

namespace {

constexpr char kMapHeader[] = "id,label,x,y,normalized weight,cluster";

// Printed lines go to the screen and into `path` while this lives; the echo
// is detached and closed however the scope ends.
class EchoScope {
 public:
  EchoScope(p::Env& env, const std::string& path) : console_(env.console) {
    echo_.start(path, env.errors);
    console_.set_echo(&echo_);
  }
  ~EchoScope() {
    console_.set_echo(nullptr);
    echo_.close();
  }
  EchoScope(const EchoScope&) = delete;
  EchoScope& operator=(const EchoScope&) = delete;

 private:
  p::Console& console_;
  p::EchoFile echo_;
};

// A numeric field's stored value at the field's own width and decimals.
std::string rendering(const p::Table& table, std::string_view field) {
  const double value = table.number(field);
  const p::FieldSpec& spec = table.field(table.field_index(field));
  return p::str(value, spec.width, spec.decimals);
}

}  // namespace

void write_class_outputs(p::Env& env, int level) {
  p::Table& classes = env.tables.area(2);
  const std::string digit = std::to_string(level);

  if (level == 3) {
    EchoScope echo(env, "labels.txt");
    env.console.print_line(kMapHeader);
    env.console.print_line("");
  }

  // Map file. "temp2.txt" is never written; erasing it too is deliberate.
  p::erase_file("temp.txt");
  p::erase_file("temp2.txt");
  classes.go_top();
  classes.copy_delimited("temp.txt", {"id", "label", "x", "y", "weight", "cluster"});
  head_strip_copy({"temp.txt", "vos" + digit + ".txt", 10, kMapHeader, BlockConversion::kEofToBlank});

  // Vector file. The vertex count is fixed per level, whatever the table
  // holds: deliberate. Weights below 0.051 are zeroed for good, also in the
  // table.
  {
    EchoScope echo(env, "ipc" + digit + ".vec");
    env.console.print_line(level == 3 ? "*Vertices 124" : "*Vertices 630");
    for (classes.go_top(); !classes.eof(); classes.skip()) {
      if (classes.number("weight") < 0.051) classes.set_number("weight", 0);
      env.console.print_line(p::trim(rendering(classes, "weight")));
    }
    env.console.print_line("");
  }

  // Class-list file: the ids of the weights that were kept, leading blanks
  // and all.
  p::erase_file("temp.txt");
  {
    EchoScope echo(env, "temp.txt");
    for (classes.go_top(); !classes.eof(); classes.skip()) {
      if (classes.number("weight") > 0.05) env.console.print_line(p::rtrim(rendering(classes, "id")));
    }
  }
  head_strip_copy({"temp.txt", "ipc" + digit + ".cls", 1, "", BlockConversion::kEofToBlank});
}

}  // namespace patmap::stats
