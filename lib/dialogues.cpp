// Margins and time-limits dialogues, and an answer of three values.
#include "lib/dialogues.h"

#include <cmath>

#include "lib/console.h"

namespace zt {

bool margins_dialogue(Console& con, std::string_view prompt, const PrefixTable& prefixes, LineBuffers& buffers,
                      int& top_margin) {
  // Only an accepted pair or a failed read leaves the loop, and neither margin is stored until
  // both have passed.
  for (;;) {
    screen_open(con, prompt);
    std::string answer;
    if (!read_line(con, answer, kFieldWidth)) return false;
    double top = 0.0, left = 0.0, unused = 0.0;
    read_three_values(answer, prefixes, buffers, top, left, unused);
    // Cutting comes before the range test, so 6.9 counts as 6 and passes while 0.9 becomes 0 and
    // is refused; testing as doubles keeps huge values away from the int casts.
    top = std::trunc(top);
    left = std::trunc(left);
    if (top >= 1.0 && top <= kMaxTopMargin && left >= 1.0 && left <= kMaxLeftMargin) {
      top_margin = static_cast<int>(top);
      con.left_margin = static_cast<int>(left);
      return true;
    }
    screen_message(con, "Margin limits exceeded" + con.reenter_suffix);
  }
}

IntervalEntry enter_time_interval(double minimum, double maximum, double step, int max_intervals,
                                  TimeInterval& interval) {
  // Tested first, since the step check below would refuse three zeros.
  if (minimum == 0.0 && maximum == 0.0 && step == 0.0) {
    interval = TimeInterval{};
    return IntervalEntry::cleared;
  }
  if (minimum > maximum || step == 0.0) return IntervalEntry::refused;
  const double n = (maximum - minimum) / step;
  if (n > max_intervals) return IntervalEntry::refused;
  interval.minimum = minimum;
  interval.maximum = maximum;
  interval.step = step;
  // From 0 to 1 by 0.25, n is 4 and the count 5, both ends included; equal limits or a negative
  // step give 1.
  interval.point_count = n > 0.0 ? static_cast<int>(std::lround(n + 1.0)) : 1;
  return IntervalEntry::set;
}

bool ask_time_limits(Console& con, std::string& answer) {
  screen_open(con, "  Time Limits [Sec] (min,max,delta): ");
  return read_line(con, answer, kFieldWidth);
}

bool read_three_value_line(Console& con, const PrefixTable& prefixes, LineBuffers& buffers, double& first,
                           double& second, double& third) {
  std::string answer;
  const bool got = read_line(con, answer, kFieldWidth);
  // Parsed even after a failed read: the line is then all blanks, so the three values become 0.
  read_three_values(answer, prefixes, buffers, first, second, third);
  return got;
}

}  // namespace zt
