// Local time from the C library, unless a test has put in a fixed clock.
#include "lib/clock.h"

#include <ctime>

namespace zt {

namespace {

ClockReading local_time() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return {parts.tm_hour, parts.tm_min, parts.tm_mday, parts.tm_mon + 1, parts.tm_year + 1900};
}

ClockFunction g_clock = local_time;

}  // namespace

ClockReading read_clock() { return g_clock(); }

void set_clock(ClockFunction clock) { g_clock = clock ? clock : local_time; }

}  // namespace zt
