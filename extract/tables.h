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

// The widths of the record tables' fields that values are cut to, named once:
// the field lists are made from them, and the extractors cut to them.

// "nr", the page key, in every record table.
inline constexpr int kKeyWidth = 10;

struct TiWidths {
  static constexpr int kPatnr = 15;
  static constexpr int kTitle = 254;
  static constexpr int kDate = 40;
  static constexpr int kAddress = 254;
  static constexpr int kCity = 60;
  static constexpr int kZip = 20;
  static constexpr int kCountry = 60;
};

struct PatrefWidths {
  static constexpr int kPatnr = 20;
  static constexpr int kName = 50;
};

struct LitrefWidths {
  static constexpr int kRef = 254;
};

// "inv.dbf" and "ass.dbf" alike: the name and the location of a person.
struct PersonWidths {
  static constexpr int kName = 160;
  static constexpr int kCity = 60;
  static constexpr int kState = 2;
  static constexpr int kCountry = 2;
};

// "usclass.dbf" and "intclass.dbf" alike.
struct ClassWidths {
  static constexpr int kClass = 60;
};

// Makes "data.dbf" and the record tables empty, in the order data, ti,
// patref, litref, inv, ass, usclass, intclass, and leaves them open in work
// areas 1 to 8. "temp.dbf" is left closed, holding the rows of intclass.
void create_record_tables(platform::Workspace& tables);

}  // namespace patmap::extract
