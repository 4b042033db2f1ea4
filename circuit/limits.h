// The frequency sweep and time interval commands (fre, imp, dc, tim, env), and the
// settings display (set).
#pragma once
#include <string_view>

namespace zenta {

struct Program;

// FRE/IMP: limits from `text` (min,max,delta); DC: the single 0 Hz point.
void set_frequency_limits(Program& program, std::string_view text);
void set_dc_point(Program& program);
// TIM/ENV: the time interval from `text`.
void set_time_limits(Program& program, std::string_view text);
// The limits dialogues: ask, then set; with numbers on the command line, no question.
void command_frequency_limits(Program& program);
void command_time_limits(Program& program);
// fre and imp: "fre dc", a print or plot word (fre pri), or the sweep limits.
void command_frequency(Program& program);
// tim and env: a print or plot word (tim plo), or the time interval.
void command_time(Program& program);
// set: sweep, reference voltage, time interval and directory, on the screen.
void command_settings(Program& program);

// "   <min>Hz  Min., <max>Hz  Max., ..." after an empty line, on the screen.
void write_limits_line(Program& program, double lower, double upper, double step, std::string_view unit,
                       int count);
// The directory line: "Total Path: ..." or the no-directory message.
void write_directory_line(Program& program);

}  // namespace zenta
