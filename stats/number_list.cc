#include "stats/phases.h"

namespace patmap::stats {

void patent_number_list(platform::Env&) {}

}  // namespace patmap::stats
