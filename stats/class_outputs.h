// The output files of one class level, made from the working class table.
#pragma once

#include "platform/env.h"
#include "platform/table.h"

namespace patmap::stats {

// Writes "labels.txt" (3-character level only), the map file "vos<L>.txt",
// the vector file "ipc<L>.vec" and the class-list file "ipc<L>.cls" for the
// level whose code length is `level` (3 or 4), from `classes`: the working
// class table, filtered to that level and without an index. On the way it
// stores 0 in every weight of the level below 0.051; nothing else in the
// table changes but its record pointer.
void write_class_outputs(platform::Env& env, platform::Table& classes, int level);

}  // namespace patmap::stats
