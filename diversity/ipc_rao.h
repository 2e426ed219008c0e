// The Rao-Stirling diversity of the batch at both class levels.
#pragma once

#include "platform/env.h"

namespace patmap::diversity {

// Reads "vos.dbf", "cos_ipc3.dbf" and "cos_ipc4.dbf"; writes "ipc_rao.txt"
// and shows its lines.
void ipc_rao(platform::Env& env);

}  // namespace patmap::diversity
