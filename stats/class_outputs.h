// The output files of one class level, made from the working class table.
#pragma once

#include "platform/env.h"

namespace patmap::stats {

// Writes "labels.txt" (3-character level only), the map file "vos<L>.txt",
// the vector file "ipc<L>.vec" and the class-list file "ipc<L>.cls" for the
// level whose code length is `level` (3 or 4). Expects the class table open
// in work area 2, filtered to that level and without an index. On the way it
// stores 0 in every weight of the level below 0.051; nothing else in the
// table changes but its record pointer.
void write_class_outputs(platform::Env& env, int level);

}  // namespace patmap::stats
