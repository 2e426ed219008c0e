// The tables the program makes at run time from a field list held in the
// structure table "temp.dbf": the line table and the seven record tables at
// the start of the page extraction, and "words.dbf" at the start of the
// location statistics.
#pragma once

#include "platform/table.h"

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

// Makes "words.dbf" empty and leaves it open in work area 1 (closing what was
// open there). "temp.dbf" is left closed, holding the five rows of words.
void create_words_table(platform::Workspace& tables);

}  // namespace patmap::extract
