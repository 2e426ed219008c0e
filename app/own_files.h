// The files a run writes under its own names, and the work files a stopped
// run may leave beside them.
#pragma once

#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/file_system.h"

namespace patmap::app {

// Every table, memo, index and text output the run writes, by file name.
const std::vector<std::string>& own_file_names();

// Removes the work file (platform::work_file_name) of each of the run's own
// files that a killed run left behind; nothing else. The work files that
// cannot be removed are told in `notices`.
void remove_stale_work_files(platform::FileSystem& files, platform::Notices& notices);

}  // namespace patmap::app
