// A clock that always gives the day it was set to, so that table files
// written on different days are byte for byte the same.
#pragma once

#include "platform/clock.h"

namespace patmap::testing {

class FixedClock : public platform::Clock {
 public:
  explicit FixedClock(platform::Date date) : date_(date) {}
  platform::Date today() override { return date_; }

 private:
  platform::Date date_;
};

}  // namespace patmap::testing
