/*
 * Gives Clock::system() one shared clock that reads today's date in the local time zone.
 */
#include "platform/clock.h"

#include <ctime>

namespace patmap::platform {

namespace {

class SystemClock : public Clock {
 public:
  Date today() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, so 124 and 2 become year 2024 and month 3.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }
};

}  // namespace

Clock& Clock::system() {
  static SystemClock clock;
  return clock;
}

}  // namespace patmap::platform
