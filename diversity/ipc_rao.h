// The Rao-Stirling diversity of the batch at both class levels.
#pragma once

#include "platform/env.h"
#include "platform/table.h"

namespace patmap::diversity {

// Where the diversity measure opens its tables: the similarity matrices of
// the two levels and the working class table.
struct DiversityTables {
  platform::Table& matrix3;  // "cos_ipc3.dbf"
  platform::Table& matrix4;  // "cos_ipc4.dbf"
  platform::Table& classes;  // "vos.dbf"
};

// Reads "vos.dbf", "cos_ipc3.dbf" and "cos_ipc4.dbf"; writes "ipc_rao.txt"
// and shows its lines. Ends with the three tables closed.
void ipc_rao(platform::Env& env, const DiversityTables& tables);

}  // namespace patmap::diversity
