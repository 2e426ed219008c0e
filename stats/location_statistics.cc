#include "extract/tables.h"
#include "stats/phases.h"

namespace patmap::stats {

void location_statistics(platform::Env& env, const std::string&) {
  extract::create_words_table(env.tables);
  env.tables.close_all();
}

}  // namespace patmap::stats
