#include "platform/echo_session.h"
#include "platform/files.h"
#include "platform/text.h"
#include "stats/head_strip.h"
#include "stats/phases.h"

namespace patmap::stats {

namespace p = patmap::platform;

void patent_number_list(p::Env& env, p::Table& ti) {
  // No index: the list follows record order, which is page order.
  ti.open("ti");

  p::erase_file(env.files, env.errors, "list0.txt");
  {
    platform::EchoSession echo(env.console, env.errors, env.files, "list0.txt");
    // A copy, not a view: the view of a blank field may have no bytes behind it.
    for (ti.go_top(); !ti.eof(); ti.skip()) env.console.print_line(p::rtrim(ti.text("patnr")));
    env.console.print_line("x");
    echo.finish();
  }

  head_strip_copy(env.files, env.errors, {"list0.txt", "list.txt", 4, "", BlockConversion::kLineFeedToCrLf});
  ti.close();
}

}  // namespace patmap::stats
