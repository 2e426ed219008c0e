// The date the table engine writes into a table's header: the one thing the
// program asks of the system's clock. A test gives a clock of its own, so
// whole table files can be compared, date and all.
#pragma once

namespace patmap::platform {

struct Date {
  int year = 1900;  // in full, e.g. 2024
  int month = 1;    // 1 .. 12
  int day = 1;      // 1 .. 31
};

class Clock {
 public:
  virtual ~Clock() = default;

  // The system's clock, read in the local time zone.
  static Clock& system();

  // Today's date.
  virtual Date today() = 0;
};

}  // namespace patmap::platform
