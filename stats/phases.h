// The phases that follow the page extraction.
#pragma once

#include <string>

#include "platform/env.h"

namespace patmap::stats {

// "list.txt": the patent number of every patent record, in page order.
void patent_number_list(platform::Env& env);

// The inventor location statistics ("words.dbf", "temp2.dbf", the location
// list "cit_<table>.txt"); `table` names the inventor table ("inv"). Ends by
// closing every table.
void location_statistics(platform::Env& env, const std::string& table);

// The class weights at the 3-character and the 4-character level, with their
// map, vector and class-list files. Expects "intclass.dbf" open in work area
// 1 and "ipc.dbf" present; work area 2 gets "ipc.dbf" and then its working
// copy "vos.dbf", which stays open there (filtered to the 4-character level).
void class_weights(platform::Env& env);

}  // namespace patmap::stats
