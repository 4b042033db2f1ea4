// Plot routines: the column rule and the symbols, the limits dialogue with its keep-or-
// replace rule, the time-step line and the scale line, for both programs.
#include "lib/plot_routines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "lib/console.h"
#include "lib/fixed_format.h"

namespace {

const zt::PrefixTable& kPrefixes = zt::kStandardPrefixes;
// Sixty-one characters, one for each plot column, with a plus at columns 1, 11, 21 and so on to
// 61. Column n is index n - 1 of the string.
const std::string kRuler = "+         +         +         +         +         +         +";

// The expected columns follow 1 + 60 * (value - lower) / (upper - lower), rounded to the nearest
// column. For -90 on -180..180 that is 1 + 60 * 90 / 360 = 16. Results 1 to 61 lie on the ruler; 0
// and 62 stand for off the low end and off the high end, however far the value is out.
TEST(PlotColumn, RuleOnALimitsRangeOfSixty) {
  // On 0..60 one unit is one column: value v belongs in column v + 1.
  struct Case { double value, lower, upper; int column; };
  const Case cases[] = {
      {0.0, 0.0, 60.0, 1},      {60.0, 0.0, 60.0, 61},     {30.0, 0.0, 60.0, 31},
      {2.49, 0.0, 60.0, 3},     {2.5, 0.0, 60.0, 4},       // midway between 3 and 4 goes up
      {-0.5, 0.0, 60.0, 1},     {-0.51, 0.0, 60.0, 0},     // still rounds into column 1, then off
      {60.49, 0.0, 60.0, 61},   {60.5, 0.0, 60.0, 62},     // off the top
      {-1.0E300, 0.0, 60.0, 0}, {1.0E300, 0.0, 60.0, 62},  // far off: no overflow
      {5.0, 5.0, 5.0, 31},      {-1.0E18, 5.0, 5.0, 31},   // empty range: the middle, whatever the value
      {10.0, 10.0, 0.0, 1},     {0.0, 10.0, 0.0, 61},      // reversed limits reverse the axis
      {-90.0, -180.0, 180.0, 16}, {45.0, 0.0, 90.0, 31},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zt::plot_column(c.value, c.lower, c.upper), c.column) << c.value << " on " << c.lower << ".." << c.upper;
}

// Only symbol 1 leaves a mark when its value is off the scale: '<' in column 1 or '>' in column
// 61. Symbols 2 and 3 then leave the line as it was.
TEST(PlacePlotPoint, SymbolsAndOffScaleMarkers) {
  struct Case { double value; int symbol; int column; char shown; };
  const Case cases[] = {
      {10.0, 1, 11, '*'}, {10.0, 2, 11, ':'}, {10.0, 3, 11, '^'},
      {-5.0, 1, 1, '<'},  {75.0, 1, 61, '>'},
      {-5.0, 2, 0, ' '},  {75.0, 2, 0, ' '}, {-5.0, 3, 0, ' '}, {75.0, 3, 0, ' '},  // not shown at all
  };
  for (const Case& c : cases) {
    std::string line = kRuler;
    zt::place_plot_point(line, c.value, 0.0, 60.0, c.symbol);
    std::string expected = kRuler;
    // Column 0 in a case means an unchanged ruler. The guard also keeps column - 1 from wrapping
    // round to a huge index.
    if (c.column > 0) expected[static_cast<std::size_t>(c.column - 1)] = c.shown;
    EXPECT_EQ(line, expected) << c.value << " symbol " << c.symbol;
  }
}

// Value 20 on 0..60 falls in column 21, index 20, and whichever symbol is placed last stays there.
// The equal limits 7..7 put their point in the middle, column 31, index 30.
TEST(PlacePlotPoint, LaterSymbolOverwritesAndRulerStaysElsewhere) {
  std::string line = kRuler;
  zt::place_plot_point(line, 20.0, 0.0, 60.0, 3);
  zt::place_plot_point(line, 20.0, 0.0, 60.0, 2);
  EXPECT_EQ(line[20], ':');
  zt::place_plot_point(line, 20.0, 0.0, 60.0, 1);
  EXPECT_EQ(line[20], '*');
  zt::place_plot_point(line, 7.0, 7.0, 7.0, 1);  // constant quantity
  EXPECT_EQ(line[30], '*');
  // Both points replaced a plus of the ruler, so the two positions are blanked in both strings
  // before the rest is compared.
  std::string rest = line;
  rest[20] = rest[30] = ' ';
  std::string ruler = kRuler;
  ruler[20] = ruler[30] = ' ';
  EXPECT_EQ(rest, ruler);
}

// Quantities are numbered 1 to 7 and scales 11 to 16. Number 1 and number 16 differ between the
// programs, volts against amperes. The padding counts: names are 14 characters wide and labels 15,
// which keeps the text after them in its columns.
TEST(PlotTexts, NamesAndLabelsOfBothPrograms) {
  using zt::PlotProgram;
  EXPECT_EQ(zt::quantity_name(PlotProgram::circuit, 1), "       Voltage");
  EXPECT_EQ(zt::quantity_name(PlotProgram::waveform, 1), "       Amperes");
  EXPECT_EQ(zt::quantity_name(PlotProgram::waveform, 4), " Z Phase Angle");
  EXPECT_EQ(zt::quantity_name(PlotProgram::circuit, 7), "   Group Delay");
  EXPECT_EQ(zt::scale_label(PlotProgram::circuit, 11), " Magnitude [*] ");
  EXPECT_EQ(zt::scale_label(PlotProgram::circuit, 15), "Z Imag Part [:]");
  EXPECT_EQ(zt::scale_label(PlotProgram::circuit, 16), "   Volts [*]   ");
  EXPECT_EQ(zt::scale_label(PlotProgram::waveform, 16), "  Amperes [*]  ");
  EXPECT_EQ(zt::scale_label(PlotProgram::waveform, 13), "Group Delay [^]");
  for (int q = 1; q <= 7; ++q) EXPECT_EQ(zt::quantity_name(PlotProgram::circuit, q).size(), 14u);
  for (int s = 11; s <= 16; ++s) EXPECT_EQ(zt::scale_label(PlotProgram::waveform, s).size(), 15u);
}

struct LimitsFixture : ::testing::Test {
  std::istringstream input;
  std::ostringstream screen;
  zt::Console con;
  zt::LineBuffers buffers;

  // May be called again within a test: str() replaces the text but does not clear the stream's
  // state flags, so an earlier answer must not have run into the end of the input. With echo on,
  // the typed answer appears in the expected screen text.
  void type(const std::string& lines) {
    input.str(lines);
    con.input = &input;
    con.screen = &screen;
    con.echo_input = true;
    con.left_margin = 5;
  }
  static zt::PlotAxis axis(zt::PlotProgram program, const char* unit, double lower, double upper) {
    return {program, &kPrefixes, unit, lower, upper};
  }
  // The dialogue of `quantity`, its answer in lower and upper.
  int limits(zt::PlotProgram program, const char* unit, double& lower, double& upper, int quantity) {
    // The axis carries the extremes into the dialogue and the chosen limits out of it. They are
    // copied back whatever the status, so a test for unchanged limits sees what the dialogue
    // really left in the axis.
    zt::PlotAxis a = axis(program, unit, lower, upper);
    const int status = zt::ask_plot_limits(con, buffers, a, quantity);
    lower = a.lower;
    upper = a.upper;
    return status;
  }
};

TEST_F(LimitsFixture, AnswersKeepOrReplaceTheLimits) {
  struct Case { const char* answer; double lower, upper; };
  // An empty answer and "0,0" both keep the old limits. One number other than zero replaces both,
  // and a missing second number counts as 0, so "7" gives the reversed range 7..0. A semicolon
  // separates as a comma does, K multiplies by 1000, and a third number is ignored.
  const Case cases[] = {
      {"", -20.0, 40.0},      {"0,0", -20.0, 40.0}, {"0,5", 0.0, 5.0},    {"7", 7.0, 0.0},
      {"-3;0", -3.0, 0.0},    {"1K,2K,9", 1000.0, 2000.0},
  };
  for (const Case& c : cases) {
    type(std::string(c.answer) + "\n");
    double lower = -20.0, upper = 40.0;
    EXPECT_EQ(limits(zt::PlotProgram::circuit, "db", lower, upper, 1), 0);
    EXPECT_EQ(lower, c.lower) << '"' << c.answer << '"';
    EXPECT_EQ(upper, c.upper) << '"' << c.answer << '"';
  }
}

// The dialogue must leave the output unit as it found it, or the table that follows would go to
// the wrong place.
TEST_F(LimitsFixture, ExtremesLineAndQuestionOnTheScreenWhilePrinting) {
  type("0,5\n");
  con.output_unit = zt::kPrinter;  // a table would go to the printer; the dialogue does not
  double lower = -20.0, upper = -6.02;
  ASSERT_EQ(limits(zt::PlotProgram::circuit, "db", lower, upper, 1), 0);
  EXPECT_EQ(con.output_unit, zt::kPrinter);
  EXPECT_EQ(screen.str(),
            "\n          Voltage extremes are -20.00  db  and -6.020  db  "
            "\n Desired Plot Limits [Min,Max] : 0,5\n");
}

// The circuit program puts an empty line before its extremes; the waveform program does not. Each
// limit gets its own prefix, so 1.0E-3 shows as 1.000 mAmp beside 250.0 Amp.
TEST_F(LimitsFixture, WaveformExtremesLineIsANormalLine) {
  type("\n");
  double lower = 1.0E-3, upper = 250.0;
  ASSERT_EQ(limits(zt::PlotProgram::waveform, "Amp", lower, upper, 1), 0);
  EXPECT_EQ(screen.str(),
            "         Amperes extremes are  1.000 mAmp and  250.0  Amp "
            "\n Desired Plot Limits [Min,Max] : \n");
}

TEST_F(LimitsFixture, EndOfInputAtTheQuestionLeavesTheLimits) {
  type("");
  double lower = 1.0, upper = 2.0;
  // Status -1 tells the end of input apart from an empty answer, which also keeps the limits but
  // returns 0.
  EXPECT_EQ(limits(zt::PlotProgram::circuit, "Ohm", lower, upper, 3), -1);
  EXPECT_EQ(lower, 1.0);
  EXPECT_EQ(upper, 2.0);
  EXPECT_TRUE(con.input_ended);
}

TEST_F(LimitsFixture, TimeStepLinesAskNothing) {
  type("9,9\n");
  // In the expected text the first of the two line ends closes the circuit line and the second is
  // the empty line that the waveform wording puts before itself.
  zt::show_time_step(con, axis(zt::PlotProgram::circuit, "Sec", 1.0E-6, 2.5E-3));
  zt::show_time_step(con, axis(zt::PlotProgram::waveform, "Sec", 1.0E-6, 2.5E-3));
  EXPECT_EQ(screen.str(),
            "         At time increments of  1.000 uSec and  2.500 mSec "
            "\n\n                  At Times of  1.000 uSec and  2.500 mSec ");
  EXPECT_FALSE(con.input_ended);  // the typed line is still there
}

TEST_F(LimitsFixture, ScaleLineUnderTheMarginOnTheCurrentUnit) {
  type("");
  zt::write_plot_scale(con, axis(zt::PlotProgram::circuit, "Deg", -180.0, 180.0), zt::kPhaseScale);
  // The margin's first blank is the line's carriage control.
  EXPECT_EQ(screen.str(), std::string(4, ' ') + zt::blanks(10) + " -180.0  Deg" + zt::blanks(14) + "Phase Angle [:]" +
                              zt::blanks(11) + "  180.0  Deg");
  // This empties the captured text only. The console still knows that a line is open, so the next
  // scale line begins with a line end.
  screen.str("");
  zt::write_plot_scale(con, axis(zt::PlotProgram::waveform, "Amp", 0.0, 2.0E-3), zt::kVoltsScale);
  EXPECT_EQ(screen.str(), "\n" + std::string(4, ' ') + zt::blanks(10) + "    0.0  Amp" + zt::blanks(14) +
                              "  Amperes [*]  " + zt::blanks(11) + "  2.000 mAmp");
}

// Each job takes only its own numbers: a quantity number as a scale, or a scale number as
// a quantity, writes nothing and asks nothing.
TEST_F(LimitsFixture, NumbersOutsideAJobWriteNothing) {
  type("5,6\n");
  // These quantities return 0 as an answered dialogue does, so a status of 0 does not show that a
  // question was asked. The int{} gives the list one element type.
  for (int quantity : {0, 8, int{zt::kMagnitudeScale}, int{zt::kVoltsScale}}) {
    double lower = 1.0, upper = 2.0;
    EXPECT_EQ(limits(zt::PlotProgram::circuit, "V", lower, upper, quantity), 0) << quantity;
    EXPECT_EQ(lower, 1.0) << quantity;
  }
  // 10 and 17 lie just outside the scale numbers 11 to 16.
  for (int scale : {int{zt::kVoltageLimits}, int{zt::kGroupDelayLimits}, 10, 17})
    zt::write_plot_scale(con, axis(zt::PlotProgram::waveform, "V", 1.0, 2.0), scale);
  EXPECT_EQ(screen.str(), "");
  EXPECT_FALSE(con.input_ended);
}

}  // namespace
