// Class weights: how strongly the batch uses each IPC class, at the
// 3-character and then at the 4-character level, kept in the working class
// table "vos.dbf" (a fresh copy of the user's "ipc.dbf").
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/text.h"
#include "stats/class_outputs.h"
#include "stats/phases.h"

namespace patmap::stats {

namespace p = patmap::platform;

namespace {

// One pass over `intclass` for the level whose codes are `level` characters
// long, then the level's output files. Every total lives in the class table,
// rounded as stored after each addition.
void weigh_level(p::Env& env, p::Table& intclass, p::Table& classes, std::size_t level) {
  classes.set_filter([level](const p::Table& t) { return t.text_view("ipc").size() == level; });
  classes.go_top();
  // The key is the whole code field, trailing blanks included, so a lookup of
  // `level` characters hits only a code of exactly those characters; the
  // filter keeps the other level's codes out of reach.
  classes.create_index("ipc", "ipc", false);

  intclass.go_top();
  while (!intclass.eof()) {
    p::check_break();
    // A run is the rows of one page: consecutive rows with the same key.
    const std::string vnr = intclass.text("nr");
    const std::int64_t vrecno = intclass.recno();
    // n is the run's row count plus one: deliberate, a single row gives 1/2.
    int n = 1;
    while (!intclass.eof() && p::equals_exact(intclass.text("nr"), vnr)) {
      intclass.skip();
      ++n;
    }
    intclass.go_to(vrecno);
    while (!intclass.eof() && p::equals_exact(intclass.text("nr"), vnr)) {
      if (classes.seek(p::left(intclass.text("intclass"), level))) {
        classes.set_number("weight", classes.number("weight") + 1.0 / n);
        classes.set_number("count", classes.number("count") + 1);
      }
      intclass.skip();
    }
  }

  classes.close_indexes();
  classes.go_top();
  classes.replace_all([](p::Table& t) {
    const double weight = t.number("weight");
    if (weight > 0) {
      t.set_number("weight", p::log(weight + 1) / p::log(2));
    } else {
      // Never hit, or its shares rounded to nothing.
      t.set_number("weight", 0.05);
      t.set_text("label", " ");
      t.set_number("cluster", 1000);
    }
  });

  write_class_outputs(env, classes, static_cast<int>(level));
}

}  // namespace

void class_weights(p::Env& env, p::Table& intclass, p::Table& classes) {
  // Record order: the rows of one page stand together.
  intclass.open("intclass");
  classes.open("ipc");
  p::erase_file(env.files, env.errors, "vos.dbf");
  classes.copy_to("vos");
  classes.open("vos");
  // Counts are not reset: they end as the class table's values plus this
  // run's hits.
  classes.replace_all([](p::Table& t) { t.set_number("weight", 0); });

  weigh_level(env, intclass, classes, 3);
  classes.flush();
  weigh_level(env, intclass, classes, 4);
  classes.flush();
}

}  // namespace patmap::stats
