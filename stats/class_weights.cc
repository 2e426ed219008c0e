#include "stats/phases.h"

namespace patmap::stats {

void class_weights(platform::Env&) {}

}  // namespace patmap::stats
