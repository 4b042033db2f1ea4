// The system clock and calendar, behind a function that tests can replace.
#pragma once

namespace zt {

struct ClockReading {
  int hour, minute, day, month, year;  // local time; month 1-12, four-digit year
};

using ClockFunction = ClockReading (*)();

ClockReading read_clock();
// Replaces the clock (nullptr restores the local time).
void set_clock(ClockFunction clock);

}  // namespace zt
