// Class weights: how strongly the batch uses each IPC class, at the
// 3-character and then at the 4-character level, kept in the working class
// table "vos.dbf" (a fresh copy of the user's "ipc.dbf").
#include <algorithm>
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

// The diversity pairs a class with its matrix row and field by its record
// number alone: the class table must hold the 3-character classes as records
// 1 to 124 and the 4-character ones as records 125 to 754. What breaks that
// order first, "" when nothing does. The weights are made all the same.
std::string class_order_problem(p::Table& classes) {
  // A table that could not be opened, or has no code field, has been reported.
  if (!classes.is_open() || classes.field_index("ipc") < 0) return {};
  constexpr std::int64_t kThree = 124, kAll = 754;
  const std::int64_t count = classes.record_count();
  for (std::int64_t r = 1; r <= std::min(count, kAll); ++r) {
    classes.go_to(r);
    const std::string_view code = classes.text_view("ipc");
    if (code.size() == (r <= kThree ? 3u : 4u)) continue;
    const std::string record = "record " + std::to_string(r);
    if (code.empty()) return record + " has no code";
    return record + " has the " + std::to_string(code.size()) + "-character code \"" + p::escaped(code) + "\"";
  }
  if (count == 0) return "the table has no records";
  if (count < kAll)
    return "record " + std::to_string(count + 1) + " is missing: the table ends after record " + std::to_string(count);
  if (count > kAll) return "record 755 is one too many: the table has " + std::to_string(count) + " records";
  return {};
}

}  // namespace

void class_weights(p::Env& env, const ClassTables& tables) {
  p::Table& intclass = tables.intclass;
  p::Table& classes = tables.classes;
  // Record order: the rows of one page stand together.
  intclass.open("intclass");
  classes.open("ipc");
  p::erase_file(env.files, env.errors, "vos.dbf");
  classes.copy_to("vos");
  if (const std::string problem = class_order_problem(classes); !problem.empty())
    env.notices.push_back("ipc.dbf does not hold 124 three-character classes followed by 630 four-character ones: " +
                          problem);
  classes.open("vos");
  // Counts are not reset: they end as the class table's values plus this
  // run's hits.
  classes.replace_all([](p::Table& t) { t.set_number("weight", 0); });

  weigh_level(env, intclass, classes, 3);
  classes.flush();
  weigh_level(env, intclass, classes, 4);
  classes.flush();
  p::close_tables({&intclass, &classes});
}

}  // namespace patmap::stats
