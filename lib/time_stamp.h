// Time stamps: the current time, a stored creation stamp, and taking a stamp.
#pragma once
#include <array>

namespace zt {

struct Console;

// Hour, minute, day, month (0 = no stamp), four-digit year.
struct TimeStamp {
  int hour = 0, minute = 0, day = 0, month = 0, year = 0;
};

// What write_time_stamp does (the values are the routine's mode numbers).
enum class StampMode : int {
  now = 0,      // writes " Time is " and the current time
  created = 1,  // writes " Created at " and the stored stamp (or " <No Time/Date>")
  take = 2,     // stores the current time into the stamp, writes nothing
};

void write_time_stamp(Console& con, StampMode mode, TimeStamp& stamp, int unit);

}  // namespace zt
