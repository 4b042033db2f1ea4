// Time stamps in the layout I2,":",I1,I1," on ",I2," ",A3," ",I4.
#include "lib/time_stamp.h"

#include <string>
#include <string_view>

#include "lib/clock.h"
#include "lib/console.h"
#include "lib/fixed_format.h"

namespace zt {

namespace {

// Turns clock readings into stamps and stamps into one line of text; the mode given to
// write_time_stamp decides whether the caller's stamp is filled or a line is written.
constexpr std::string_view kMonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";

std::string stamp_text(const TimeStamp& s) {
  // Month m starts at 3 * (m - 1), so 6 gives offset 15, "Jun". A month outside 1 to 12 becomes
  // three blanks, which keeps the width.
  std::string month = s.month >= 1 && s.month <= 12 ? std::string(kMonthNames.substr(3 * (s.month - 1), 3)) : "   ";
  return format_i(s.hour, 2) + ":" + format_i(s.minute / 10, 1) + format_i(s.minute % 10, 1) + " on " +
         format_i(s.day, 2) + " " + month + " " + format_i(s.year, 4);
}

TimeStamp now() {
  ClockReading c = read_clock();
  return {c.hour, c.minute, c.day, c.month, c.year};
}

}  // namespace

void write_time_stamp(Console& con, StampMode mode, TimeStamp& stamp, int unit) {
  if (mode == StampMode::take) {
    stamp = now();
  } else if (mode == StampMode::created) {
    if (stamp.month == 0) write_line(con, unit, " <No Time/Date>");
    else write_line(con, unit, " Created at " + stamp_text(stamp));
  } else {
    write_line(con, unit, " Time is " + stamp_text(now()));
  }
}

}  // namespace zt
