// Time stamps: the current time, a stored creation stamp, and taking a stamp.
#pragma once
#include <array>

namespace zt {

struct Console;

// Hour, minute, day, month (0 = no stamp), four-digit year.
struct TimeStamp {
  int hour = 0, minute = 0, day = 0, month = 0, year = 0;
};

// Mode 0 writes " Time is " and the current time; mode 1 writes " Created at " and the
// stored stamp (or " <No Time/Date>"); mode 2 stores the current time into the stamp.
void write_time_stamp(Console& con, int mode, TimeStamp& stamp, int unit);

}  // namespace zt
