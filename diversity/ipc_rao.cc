#include "diversity/ipc_rao.h"

namespace patmap::diversity {

void ipc_rao(platform::Env&) {}

}  // namespace patmap::diversity
