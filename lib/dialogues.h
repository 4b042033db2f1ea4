// The settings dialogues that both programs run: page margins and the time interval of the
// time tables, and an answer of three values. The texts that differ between the programs
// are arguments.
#pragma once
#include <string>
#include <string_view>

#include "lib/eng_number.h"

namespace zt {

struct Console;

constexpr int kMaxTopMargin = 6;   // printer lines, top (and bottom) of a page
constexpr int kMaxLeftMargin = 7;  // columns before every listing line

// Asks `prompt` until the answer gives a top margin of 1 to 6 lines and a left margin of
// 1 to 7 columns (fractions cut off), writing "Margin limits exceeded" otherwise; then sets
// `top_margin` and con.left_margin. False at end of input (margins unchanged).
bool margins_dialogue(Console& con, std::string_view prompt, const PrefixTable& prefixes, LineBuffers& buffers,
                      int& top_margin);

// A time interval: the points minimum, minimum + step, ... up to maximum.
struct TimeInterval {
  double minimum = 0.0;  // seconds
  double maximum = 0.0;  // seconds
  double step = 0.0;     // seconds
  int point_count = 0;   // 0 = no interval
};

enum class IntervalEntry {
  cleared,  // all three values 0: no interval
  set,
  refused,  // minimum above maximum, a step of 0, or more than the allowed intervals
};

// Takes three values as a new interval of at most `max_intervals` steps; a refused entry
// leaves `interval` unchanged. The point count is (maximum - minimum) / step + 1 rounded,
// and 1 when that quotient is not positive.
IntervalEntry enter_time_interval(double minimum, double maximum, double step, int max_intervals,
                                  TimeInterval& interval);

// "  Time Limits [Sec] (min,max,delta): " and the 48-column answer. False at end of input.
bool ask_time_limits(Console& con, std::string& answer);

// One answer line of 48 columns read as three values (missing ones 0). False at end of
// input.
bool read_three_value_line(Console& con, const PrefixTable& prefixes, LineBuffers& buffers, double& first,
                           double& second, double& third);

}  // namespace zt
