// The phases that follow the page extraction. Each receives the tables it
// works in, opens its files there by name, and closes what it opened.
#pragma once

#include <string>

#include "platform/env.h"
#include "platform/table.h"

namespace patmap::stats {

// "list.txt": the patent number of every patent record, in page order. Reads
// "ti.dbf" in `ti`.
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
// Each of its steps ends with the three tables closed.
void location_statistics(platform::Env& env, const LocationTables& tables, const std::string& inventors);

// Where the class weights open their tables: the international classes of
// the pages "intclass.dbf", and the class table, "ipc.dbf" and then its
// working copy "vos.dbf".
struct ClassTables {
  platform::Table& intclass;
  platform::Table& classes;
};

// The class weights at the 3-character and the 4-character level, with their
// map, vector and class-list files, for a folder where "ipc.dbf" exists. Ends
// with both tables closed.
void class_weights(platform::Env& env, const ClassTables& tables);

}  // namespace patmap::stats
