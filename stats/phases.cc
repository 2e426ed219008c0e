/*
 * Phase bodies: two do nothing, and the location step builds the words table, then closes all.
 */
#include "stats/phases.h"

#include "extract/tables.h"

namespace patmap::stats {

void patent_number_list(platform::Env&) {}

void location_statistics(platform::Env& env, const std::string&) {
  extract::create_words_table(env.tables);
  env.tables.close_all();
}

void class_weights(platform::Env&) {}

}  // namespace patmap::stats
