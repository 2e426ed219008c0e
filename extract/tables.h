// The tables the page extraction makes at run time from their field lists,
// through the structure table "temp.dbf": the line table and the seven record
// tables.
#pragma once

#include "platform/table.h"
#include "platform/workspace.h"

namespace patmap::extract {

// Work areas of the page extraction.
enum Area : int {
  kData = 1,
  kTi = 2,
  kPatref = 3,
  kLitref = 4,
  kInv = 5,
  kAss = 6,
  kUsclass = 7,
  kIntclass = 8,
};

// Makes "data.dbf" and the record tables empty, in the order data, ti,
// patref, litref, inv, ass, usclass, intclass, and leaves them open in work
// areas 1 to 8. "temp.dbf" is left closed, holding the rows of intclass.
void create_record_tables(platform::Workspace& tables);

}  // namespace patmap::extract
