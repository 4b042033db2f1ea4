// The plot-limits dialogue, the scale line and the plot symbols of both programs.
#include "lib/plot_routines.h"

#include <array>
#include <cmath>

#include "lib/console.h"
#include "lib/fixed_format.h"

namespace zt {

namespace {

// A quantity number n picks entry n - 1, so the order is fixed. Each name is blank-padded to 14
// characters, as is kNoQuantity, which keeps the text after it in place.
constexpr std::array<std::string_view, 7> kCircuitQuantities{
    "       Voltage", "   Phase Angle", "   Z Magnitude", " Z Phase Angle",
    "   Z Real-part", "   Z Imaginary", "   Group Delay"};
// Indexed by the scale selector less kFirstScaleSelector. Each label is 15 characters wide, so the
// upper limit printed after it does not shift, and the bracketed mark matches a character of
// kSymbols.
constexpr std::array<std::string_view, 6> kCircuitScales{
    " Magnitude [*] ", "Phase Angle [:]", "Group Delay [^]",
    "Z Real Part [*]", "Z Imag Part [:]", "   Volts [*]   "};
// The waveform program plots currents: only its quantity 1 and scale 16 differ.
constexpr std::string_view kWaveformQuantity1 = "       Amperes";
constexpr std::string_view kWaveformScale16 = "  Amperes [*]  ";

constexpr std::string_view kNoQuantity = "              ";
constexpr std::string_view kNoScale = "               ";

constexpr std::string_view kLimitsQuestion = " Desired Plot Limits [Min,Max] : ";
constexpr std::array<char, 3> kSymbols{'*', ':', '^'};

// "<lower><unit> and<upper><unit> ": the two values of an extremes or time-step line.
std::string value_pair(const PlotAxis& axis) {
  // Padding the unit to three characters keeps the line the same width for shorter units.
  const std::string u = pad_right(axis.unit, 3);
  return format_eng_value(axis.lower, 4, *axis.prefixes) + u + " and" +
         format_eng_value(axis.upper, 4, *axis.prefixes) + u + " ";
}

}  // namespace

std::string_view quantity_name(PlotProgram program, int quantity) {
  if (quantity < 1 || quantity > static_cast<int>(kCircuitQuantities.size())) return kNoQuantity;
  if (quantity == kVoltageLimits && program == PlotProgram::waveform) return kWaveformQuantity1;
  return kCircuitQuantities[static_cast<std::size_t>(quantity - 1)];
}

std::string_view scale_label(PlotProgram program, int scale) {
  const int index = scale - kFirstScaleSelector;
  if (index < 0 || index >= static_cast<int>(kCircuitScales.size())) return kNoScale;
  if (scale == kVoltsScale && program == PlotProgram::waveform) return kWaveformScale16;
  return kCircuitScales[static_cast<std::size_t>(index)];
}

// Returns -1 when the input ended and 0 otherwise; a quantity outside the table also gives 0, with
// nothing asked and the axis unchanged.
int ask_plot_limits(Console& con, LineBuffers& buffers, PlotAxis& axis, int quantity) {
  if (quantity < 1 || quantity > static_cast<int>(kCircuitQuantities.size())) return 0;
  // The first character is the carriage control, which differs by program; show_time_step has the
  // two the other way round.
  const std::string lead = axis.program == PlotProgram::circuit ? "0" + blanks(3) : " " + blanks(2);
  screen_line(con, lead + std::string(quantity_name(axis.program, quantity)) + " extremes are" + value_pair(axis));
  screen_open(con, " " + std::string(kLimitsQuestion));
  std::string answer;
  if (!read_line(con, answer, kFieldWidth)) return -1;
  double first = 0.0, second = 0.0, third = 0.0;
  read_three_values(answer, *axis.prefixes, buffers, first, second, third);
  // 0,0 (an empty answer included) keeps the extremes as the limits.
  if (first != 0.0 || second != 0.0) {
    // One zero is a valid limit: "0,5" stores 0 and 5. The order is not checked, and plot_column
    // accepts reversed limits, which mirror the axis. The third value is dropped.
    axis.lower = first;
    axis.upper = second;
  }
  return 0;
}

void show_time_step(Console& con, const PlotAxis& axis) {
  const std::string lead = axis.program == PlotProgram::circuit ? " " + blanks(9) + "At time increments of"
                                                                 : "0" + blanks(18) + "At Times of";
  screen_line(con, lead + value_pair(axis));
}

void write_plot_scale(Console& con, const PlotAxis& axis, int scale) {
  const int index = scale - kFirstScaleSelector;
  // Leaving before write_margin means an unknown scale writes nothing, not even a margin.
  if (index < 0 || index >= static_cast<int>(kCircuitScales.size())) return;
  const std::string u = pad_right(axis.unit, 3);
  write_margin(con);
  out_line(con, blanks(10) + format_eng_value(axis.lower, 4, *axis.prefixes) + u + blanks(14) +
                    std::string(scale_label(axis.program, scale)) + blanks(11) +
                    format_eng_value(axis.upper, 4, *axis.prefixes) + u);
}

// Maps the limits onto columns 1 to 61, rounding to the nearest: with limits 0 and 10, value 0
// gives 1.5, so column 1; 5 gives 31.5, so 31; 10 gives 61.5, so 61.
int plot_column(double value, double lower, double upper) {
  const double range = upper - lower;
  // Equal limits would divide by zero below.
  if (range == 0.0) return kPlotMiddle;
  // Decide off-scale in floating point: a far value would not fit an int.
  const double column = (value - lower) / range * 60.0 + 1.5;
  // The negated test also catches a NaN, which would pass a plain "less than 1" and reach the
  // cast.
  if (!(column >= 1.0)) return 0;
  if (column >= kPlotColumns + 1.0) return kPlotColumns + 1;
  return static_cast<int>(column);
}

void place_plot_point(std::string& plot_line, double value, double lower, double upper, int symbol) {
  if (symbol < 1 || symbol > static_cast<int>(kSymbols.size())) return;
  // Only a short line is extended, so symbols from earlier calls stay; a later symbol in the same
  // column replaces the earlier one.
  if (plot_line.size() < static_cast<std::size_t>(kPlotColumns)) plot_line.resize(kPlotColumns, ' ');
  const int column = plot_column(value, lower, upper);
  if (column >= 1 && column <= kPlotColumns) {
    plot_line[static_cast<std::size_t>(column - 1)] = kSymbols[static_cast<std::size_t>(symbol - 1)];
  } else if (symbol == 1) {
    // Only symbol 1 marks an off-scale value, overwriting the edge column; the other symbols leave
    // the line as it is.
    if (column > kPlotColumns) plot_line[kPlotColumns - 1] = '>';
    else plot_line[0] = '<';
  }
}

}  // namespace zt
