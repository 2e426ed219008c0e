// The phases that follow the page extraction. Each receives the tables it
// works in; it opens its files there by name, and the workspace that owns the
// tables closes them all.
#pragma once

#include <string>

#include "platform/env.h"
#include "platform/table.h"

namespace patmap::stats {

// "list.txt": the patent number of every patent record, in page order. Opens
// "ti.dbf" in `ti` and leaves it open there.
void patent_number_list(platform::Env& env, platform::Table& ti);

// Where the location statistics open their tables: the location table
// "words.dbf", the copy of the inventor table "temp2.dbf", and the patent
// records "ti.dbf".
struct LocationTables {
  platform::Table& words;
  platform::Table& copy;
  platform::Table& patents;
};

// The inventor location statistics ("words.dbf", "temp2.dbf", the location
// list "cit_<inventors>.txt"); `inventors` names the inventor table ("inv").
// Ends by closing every table.
void location_statistics(platform::Env& env, const LocationTables& tables, const std::string& inventors);

// The class weights at the 3-character and the 4-character level, with their
// map, vector and class-list files, for a folder where "ipc.dbf" exists. Opens
// "intclass.dbf" in `intclass` and the class table in `classes`: "ipc.dbf",
// then its working copy "vos.dbf", which stays open there (filtered to the
// 4-character level).
void class_weights(platform::Env& env, platform::Table& intclass, platform::Table& classes);

}  // namespace patmap::stats
