// Time response and envelope (kinds 4 and 5): rebuilding them from the solved spectrum at
// the points of the time interval, their extremes, the time table and the time plot.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "lib/eng_number.h"

namespace zenta {

struct Program;

// The time table's heading lines and one of its rows, without the left margin: the time
// and the amplitude in the configuration's engineering forms.
constexpr std::array<std::string_view, 2> kTimeTableHeading{"     Time        Amplitude", " -------------   ---------"};
std::string time_table_row(const zt::PrefixTable& prefixes, double time, double amplitude);

// Fills program.time_response from the spectrum in program.results: the direct sum for
// kind 4 and for a baseband waveform, the envelope sum for kind 5 of an RF waveform; then
// the extremes. Returns false when a value is not finite (analysis error lines written).
// Writes the progress characters over the current screen line.
bool reconstruct_time_response(Program& program);

// The output of kinds 4 and 5 after the solution run: the check of waveform and time
// interval, the reconstruction unless the stored one is still valid, then the table
// (output form 1) or the plot (form 2).
void write_time_output(Program& program);

}  // namespace zenta
