// Character plots of both programs: the extremes-and-limits dialogue before a plot, the
// time-step line, the scale line above it, and the placing of one symbol on a 61-column plot line.
#pragma once
#include <string>
#include <string_view>

#include "lib/eng_number.h"

namespace zt {

struct Console;

constexpr int kPlotColumns = 61;       // plot line, columns 1 to 61
constexpr int kPlotMiddle = 31;        // where every value of an empty range goes

// Quantities of ask_plot_limits (1-7) and scales of write_plot_scale (11-16). The numbers
// pick the texts below.
enum PlotSelector : int {
  kVoltageLimits = 1,       // "Voltage" (the waveform program: "Amperes"), or dB
  kPhaseLimits = 2,
  kZMagnitudeLimits = 3,
  kZPhaseLimits = 4,
  kZRealLimits = 5,
  kZImaginaryLimits = 6,
  kGroupDelayLimits = 7,
  kFirstScaleSelector = 11,
  kMagnitudeScale = 11,     // "Magnitude [*]"
  kPhaseScale = 12,         // "Phase Angle [:]"
  kGroupDelayScale = 13,    // "Group Delay [^]"
  kZRealScale = 14,         // "Z Real Part [*]"
  kZImaginaryScale = 15,    // "Z Imag Part [:]"
  kVoltsScale = 16,         // "Volts [*]" (the waveform program: "Amperes [*]")
};

// Symbols of place_plot_point, drawn in this order of precedence: later ones overwrite.
enum PlotSymbol : int { kStar = 1, kColon = 2, kCaret = 3 };

// The program whose texts the plot routines show: a few names and layouts differ.
enum class PlotProgram { circuit, waveform };

// Quantity names of the extremes line (14 columns), quantities 1 to 7; blanks otherwise.
std::string_view quantity_name(PlotProgram program, int quantity);
// Scale labels of the scale line (15 columns), scales 11 to 16; blanks otherwise.
std::string_view scale_label(PlotProgram program, int scale);

// The two values of a plot's axis (its extremes or limits, or its first and last time),
// their unit, and the program whose texts they are shown in.
struct PlotAxis {
  PlotProgram program = PlotProgram::circuit;
  const PrefixTable* prefixes = nullptr;  // the engineering prefixes of the values
  std::string_view unit;                  // shown in 3 columns
  double lower = 0.0;                     // the extremes, or the limits (first, last time)
  double upper = 0.0;
};

// On the screen, the extremes of `quantity` (1-7: lower and upper), then the question
// " Desired Plot Limits [Min,Max] : "; an answer of 0,0 (or nothing) keeps them, any other
// replaces both in `axis`. Returns 0, or -1 when the input ended at the question (the
// limits are then unchanged). Another quantity writes nothing.
int ask_plot_limits(Console& con, LineBuffers& buffers, PlotAxis& axis, int quantity);

// On the screen, the time-step line with the two values; no question.
void show_time_step(Console& con, const PlotAxis& axis);

// The scale line of `scale` (11-16) on the current output unit. Another scale writes nothing.
void write_plot_scale(Console& con, const PlotAxis& axis, int scale);

// Column of `value` on limits lower..upper: (value - lower) / range * 60 + 1.5 truncated,
// 31 for an empty range. Below the scale gives 0, above it 62.
int plot_column(double value, double lower, double upper);

// Puts symbol 1 "*", 2 ":" or 3 "^" into its column of `plot_line` (61 characters).
// Off the scale, symbol 1 shows as "<" in column 1 or ">" in column 61; the others vanish.
void place_plot_point(std::string& plot_line, double value, double lower, double upper, int symbol);

}  // namespace zt
