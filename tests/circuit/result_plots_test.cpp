// Result plots and margins through the command dispatcher: stored results stand in for a
// solution run, typed answers drive the dialogues, and the screen or printer is compared.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "circuit/command_language.h"
#include "circuit/program.h"
#include "circuit/result_plots.h"
#include "config/config_file.h"
#include "lib/clock.h"
#include "lib/fixed_format.h"

namespace fs = std::filesystem;
using zenta::Program;

namespace {

zt::ClockReading fixed_clock() { return {14, 30, 12, 6, 1993}; }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A solved sweep: point k of `mags` and `phases_deg` at freq_min + (k-1)*step.
struct PlotFixture : ::testing::Test {
  std::unique_ptr<Program> program = std::make_unique<Program>();
  Program& p = *program;
  std::istringstream input;
  std::ostringstream screen;
  fs::path printer_file;

  void SetUp() override {
    zt::set_clock(fixed_clock);
    p.config = zcfg::standard_configuration(false);
    p.con.screen = &screen;
    p.con.echo_input = true;
    p.con.left_margin = 5;
    p.con.reenter_suffix = p.config.reenter_suffix;
    p.state.circuit_name = "PLOTTER ";
    p.state.node_count = 2;
    p.state.node_of_solution = 2;
    printer_file = fs::temp_directory_path() / ("zenta-plots-" + std::to_string(getpid()));
    fs::remove(printer_file);
    p.con.printer_path = printer_file.string();
  }
  void TearDown() override {
    zt::printer_off(p.con);
    fs::remove(printer_file);
    zt::set_clock(nullptr);
  }

  // Stored results of `kind`, valid, so that a plot command shows them without a run.
  void solved(int kind, double freq_min, double step, const std::vector<double>& mags,
              const std::vector<double>& phases_rad) {
    p.limits.freq_min = freq_min;
    p.limits.freq_step = step;
    p.limits.point_count = static_cast<int>(mags.size());
    p.limits.freq_max = freq_min + step * static_cast<double>(mags.size() - 1);
    for (std::size_t k = 0; k < mags.size(); ++k) {
      p.results.result_mag[k + 1] = mags[k];
      p.results.result_phase[k + 1] = phases_rad[k];
    }
    p.state.circuit_changed = p.state.limits_changed = zenta::kUpToDate;
    p.state.last_kind = kind;
  }
  void use_printer() {
    ASSERT_TRUE(zt::printer_on(p.con));
    p.con.output_unit = zt::kPrinter;
  }
  std::string printed() {
    zt::printer_off(p.con);
    std::ifstream f(printer_file, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Runs one command line with the typed answers; returns what the screen showed.
  std::string run(const std::string& command, const std::string& answers) {
    input.clear();
    input.str(answers);
    p.con.input = &input;
    screen.str("");
    p.state.line.text = zt::pad_right(command, 64);
    zenta::dispatch_command(p);
    return screen.str();
  }
};

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;
const std::string kFrameRow = std::string(18, ' ') + "+---------+---------+---------+---------+---------+---------+";
const std::string kFooter1of1 = std::string(57, ' ') + "Page  1 of  1";

// Where a value belongs on limits lower..upper, counted as a person would: the limits
// span columns 1 to 61, and the value goes to the nearest column, halves upward.
int expected_column(double value, double lower, double upper) {
  return static_cast<int>(std::floor((value - lower) / (upper - lower) * 60.0 + 0.5)) + 1;
}

// The 61 plot columns of a row: after the margin's 4 columns, the frequency and "Hz ".
std::string plot_field(const std::string& row) { return row.size() >= 79 ? row.substr(18, 61) : std::string(); }
// Column (1-61) of a symbol in a row, 0 when it does not show.
int column_of(const std::string& row, char symbol) {
  std::size_t at = plot_field(row).find(symbol);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}
std::vector<std::string> rows_of(const std::string& text) {
  std::vector<std::string> rows;
  for (const std::string& l : lines_of(text))
    if (l.size() >= 21 && l.substr(15, 3) == "Hz ") rows.push_back(l);
  return rows;
}
int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Three points: 20, 0 and -20 dB; phases 0, -0.5 and -1 rad, so that the group delay is
// the same at points 2 and 3 and plots in the middle.
void three_point_response(PlotFixture& f) { f.solved(1, 100.0, 100.0, {10.0, 1.0, 0.1}, {0.0, -0.5, -1.0}); }

TEST_F(PlotFixture, ResponsePlotOnTheScreenLineByLine) {
  three_point_response(*this);
  EXPECT_EQ(run("plf", "\n0,0\n\n"),
            "\n"
            "          Voltage extremes are -20.00  db  and  20.00  db  \n"
            " Desired Plot Limits [Min,Max] : \n"
            "\n"
            "      Phase Angle extremes are -180.0  Deg and  180.0  Deg \n"
            " Desired Plot Limits [Min,Max] : 0,0\n"
            "\n"
            "      Group Delay extremes are  795.8 uSec and  795.8 uSec \n"
            " Desired Plot Limits [Min,Max] : \n"
            "    Circuit filename: PLOTTER,  <No Time/Date>\n"
            "    Remarks:                                                 \n"
            "    Node of Solution =  2,  Current Time is 14:30 on 12 Jun 1993\n"
            "    No Branches Open\n"
            "\n"
            "               -20.00  db                Magnitude [*]              20.00  db \n"
            "               -180.0  Deg              Phase Angle [:]             180.0  Deg\n"
            "                795.8 uSec              Group Delay [^]             795.8 uSec\n"
            "                  +---------+---------+---------+---------+---------+---------+\n"
            "      100.000  Hz +         +         +         :         +         +         *\n"
            "      200.000  Hz +         +         +    :    *         +         +         +\n"
            "      300.000  Hz *         +         :         ^         +         +         +\n"
            "                  +---------+---------+---------+---------+---------+---------+");
  EXPECT_EQ(p.state.last_kind, 1);
}

TEST_F(PlotFixture, SymbolsFallWhereTheValuesSay) {
  // dB 20, 0, -20 on -20..20; phase 0, -28.6, -57.3 degrees on -180..180; the delay is
  // constant: column 31, under the "*" at point 2 and shown at point 3.
  three_point_response(*this);
  std::vector<std::string> rows = rows_of(run("plf", "\n\n\n"));
  ASSERT_EQ(rows.size(), 3u);
  const double db[] = {20.0, 0.0, -20.0};
  const double phase_rad[] = {0.0, -0.5, -1.0};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(column_of(rows[k], '*'), expected_column(db[k], -20.0, 20.0)) << rows[k];
    EXPECT_EQ(column_of(rows[k], ':'), expected_column(phase_rad[k] / kDegree, -180.0, 180.0)) << rows[k];
  }
  EXPECT_EQ(column_of(rows[0], '^'), 0);  // the first point has no group delay
  EXPECT_EQ(column_of(rows[1], '^'), 0);  // hidden by "*"
  EXPECT_EQ(column_of(rows[2], '^'), 31);
}

TEST_F(PlotFixture, OnePageOnThePrinterEndsWithTheFrameThenTheFooter) {
  three_point_response(*this);
  use_printer();
  std::string shown = run("plf", "\n\n\n");
  EXPECT_EQ(count_of(shown, "+---------+"), 0);  // only the dialogues on the screen
  EXPECT_EQ(count_of(shown, "Desired Plot Limits"), 3);
  std::vector<std::string> paper = lines_of(printed());
  // Top margin, header (5), scales (3), frame, rows (3), frame, fill, footer, bottom margin.
  ASSERT_EQ(paper.size(), 66u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(paper[i], "");
  EXPECT_EQ(paper[3], "    Circuit filename: PLOTTER,  <No Time/Date>");
  EXPECT_EQ(paper[8].substr(0, 28), "               -20.00  db   ");
  EXPECT_EQ(paper[11], kFrameRow);
  EXPECT_EQ(paper[12].substr(0, 18), "      100.000  Hz ");
  EXPECT_EQ(paper[15], kFrameRow);
  for (int i = 16; i < 16 + 45; ++i) EXPECT_EQ(paper[i], "") << "line " << i + 1;  // 51 - 3 rows - 3
  EXPECT_EQ(paper[61], "");
  EXPECT_EQ(paper[62], kFooter1of1);
  for (int i = 63; i < 66; ++i) EXPECT_EQ(paper[i], "");
}

// n points of 0 dB, phase 0: every row the same.
void flat_response(PlotFixture& f, int n) {
  f.solved(1, 1000.0, 1000.0, std::vector<double>(static_cast<std::size_t>(n), 1.0),
           std::vector<double>(static_cast<std::size_t>(n), 0.0));
}

TEST_F(PlotFixture, FortyEightPointsFillOnePageAndFortyNineTakeTwo) {
  struct Case { int points; int pages; };
  for (const Case c : {Case{48, 1}, Case{49, 2}}) {
    SCOPED_TRACE(c.points);
    flat_response(*this, c.points);
    fs::remove(printer_file);
    use_printer();
    run("plf", "\n\n\n");
    std::string paper = printed();
    p.con.output_unit = zt::kScreen;
    std::vector<std::string> lines = lines_of(paper);
    EXPECT_EQ(rows_of(paper).size(), static_cast<std::size_t>(c.points));
    EXPECT_EQ(count_of(paper, "continued from Page"), c.pages - 1);
    EXPECT_EQ(count_of(paper, "Group Delay [^]"), c.pages);  // the scale lines on every page
    EXPECT_EQ(count_of(paper, kFrameRow), 2 * c.pages);      // upper and lower frame
    EXPECT_EQ(count_of(paper, "Page  1 of" + zt::format_i(c.pages, 3)), 1);
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(66 * c.pages));  // 51 body lines, margins, header, footer
    if (c.pages == 2) {
      // Page 2: margin, continuation, scales, frame, the one row, frame.
      std::size_t at = 0;
      while (at < lines.size() && lines[at].find("continued from Page") == std::string::npos) ++at;
      ASSERT_LT(at + 7, lines.size());
      EXPECT_EQ(lines[at], "    PLOTTER  continued from Page  1;  Time is 14:30 on 12 Jun 1993");
      EXPECT_EQ(lines[at + 1], "");
      EXPECT_NE(lines[at + 2].find("Magnitude [*]"), std::string::npos);
      EXPECT_EQ(lines[at + 5], kFrameRow);
      EXPECT_EQ(lines[at + 6].substr(0, 18), "      49.0000 KHz ");
      EXPECT_EQ(lines[at + 7], kFrameRow);
      EXPECT_EQ(count_of(paper, "Page  2 of  2"), 1);
    }
  }
}

TEST_F(PlotFixture, TwoPagesOnTheScreenShowOnlyTheSecondFooter) {
  flat_response(*this, 49);
  std::string shown = run("plf", "\n\n\n");
  EXPECT_EQ(rows_of(shown).size(), 49u);
  EXPECT_EQ(count_of(shown, "Page  1 of  2"), 0);
  EXPECT_EQ(count_of(shown, "Page  2 of  2"), 1);
  EXPECT_EQ(count_of(shown, "continued from Page"), 0);
  EXPECT_EQ(count_of(shown, "Circuit filename:"), 1);
  EXPECT_EQ(count_of(shown, kFrameRow), 4);
}

TEST_F(PlotFixture, NarrowPhaseLimitsHideAPhaseWhileDbOverflowShows) {
  // Point 1: 40 dB above the 0..10 limits, phase -45 below 0..90; point 2: 6 dB at 45
  // degrees; point 3: 0 dB at 90 degrees.
  solved(1, 100.0, 100.0, {100.0, 2.0, 1.0}, {-45.0 * kDegree, 45.0 * kDegree, 90.0 * kDegree});
  std::vector<std::string> rows = rows_of(run("plf", "0,10\n0,90\n\n"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(column_of(rows[0], '>'), 61);
  EXPECT_EQ(column_of(rows[0], ':'), 0);
  EXPECT_EQ(column_of(rows[0], '<'), 0);
  EXPECT_EQ(column_of(rows[1], '*'), expected_column(6.02, 0.0, 10.0));
  EXPECT_EQ(column_of(rows[1], ':'), expected_column(45.0, 0.0, 90.0));
  EXPECT_EQ(column_of(rows[2], '*'), 1);
  EXPECT_EQ(column_of(rows[2], ':'), 61);
  EXPECT_EQ(p.state.phase_plot_min, 0.0);
  EXPECT_EQ(p.state.phase_plot_max, 90.0);
  // The next plot offers the kept phase limits, whatever the data.
  std::string again = run("plf", "\n\n\n");
  EXPECT_NE(again.find("      Phase Angle extremes are    0.0  Deg and  90.00  Deg \n"), std::string::npos);
  EXPECT_NE(again.find("                  0.0  Deg              Phase Angle [:]             90.00  Deg"),
            std::string::npos);
}

TEST_F(PlotFixture, LimitsAnswersSetTheScale) {
  // The 20 dB of point 1 on the limits that each answer leaves.
  struct Case { const char* answer; double lower, upper; char mark; int column; };
  const Case cases[] = {{"", -20.0, 20.0, '*', 61}, {"0,0", -20.0, 20.0, '*', 61},
                        {"0,5", 0.0, 5.0, '>', 61}, {"7", 7.0, 0.0, '<', 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    three_point_response(*this);
    std::string shown = run("plf", std::string(c.answer) + "\n\n\n");
    const zt::PrefixTable& prefixes = p.config.prefixes;
    std::string scale = "    " + zt::blanks(10) + zt::format_eng_value(c.lower, 4, prefixes) + "db " + zt::blanks(14) +
                        " Magnitude [*] " + zt::blanks(11) + zt::format_eng_value(c.upper, 4, prefixes) + "db ";
    EXPECT_NE(shown.find("\n" + scale + "\n"), std::string::npos) << shown;
    std::vector<std::string> rows = rows_of(shown);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(column_of(rows[0], c.mark), c.column) << rows[0];
  }
}

TEST_F(PlotFixture, ImpedanceQuestionChoosesPolarOrRectangular) {
  // |Z| = 50 at 0, 36.87 and 53.13 degrees: real 50, 40, 30 and imaginary 0, 30, 40.
  const std::vector<double> phase{0.0, std::atan2(3.0, 4.0), std::atan2(4.0, 3.0)};
  struct Case { const char* answer; bool rect; };
  for (const Case c : {Case{"y", false}, Case{"", false}, Case{"n", true}, Case{"N", true}}) {
    SCOPED_TRACE(c.answer);
    solved(2, 100.0, 100.0, {50.0, 50.0, 50.0}, phase);
    std::string shown = run("plz", std::string(c.answer) + "\n\n\n");
    EXPECT_EQ(count_of(shown, " Polar form rather than Rectangular? [Y/n] " + std::string(c.answer) + "\n"), 1);
    EXPECT_EQ(count_of(shown, "Desired Plot Limits"), 2);
    EXPECT_EQ(count_of(shown, "Group Delay"), 0);
    std::vector<std::string> rows = rows_of(shown);
    ASSERT_EQ(rows.size(), 3u);
    for (const std::string& row : rows) EXPECT_EQ(column_of(row, '^'), 0);
    if (c.rect) {
      EXPECT_EQ(count_of(shown, "   Z Real-part extremes are  30.00  Ohm and  50.00  Ohm "), 1);
      EXPECT_EQ(count_of(shown, "   Z Imaginary extremes are    0.0  Ohm and  40.00  Ohm "), 1);
      EXPECT_EQ(count_of(shown, "Z Real Part [*]"), 1);
      EXPECT_EQ(count_of(shown, "Z Imag Part [:]"), 1);
      for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(column_of(rows[k], '*'), expected_column(50.0 * std::cos(phase[k]), 30.0, 50.0)) << rows[k];
        EXPECT_EQ(column_of(rows[k], ':'), expected_column(50.0 * std::sin(phase[k]), 0.0, 40.0)) << rows[k];
      }
    } else {
      EXPECT_EQ(count_of(shown, "   Z Magnitude extremes are  50.00  Ohm and  50.00  Ohm "), 1);
      EXPECT_EQ(count_of(shown, " Z Phase Angle extremes are    0.0  Deg and  53.13  Deg "), 1);
      EXPECT_EQ(count_of(shown, " Magnitude [*] "), 1);
      EXPECT_EQ(count_of(shown, "Phase Angle [:]"), 1);
      // The constant magnitude sits in column 31 and hides the phase there.
      for (const std::string& row : rows) EXPECT_EQ(column_of(row, '*'), 31) << row;
      EXPECT_EQ(column_of(rows[0], ':'), 1);
      EXPECT_EQ(column_of(rows[1], ':'), expected_column(std::atan2(3.0, 4.0) / kDegree, 0.0, std::atan2(4.0, 3.0) / kDegree));
      EXPECT_EQ(column_of(rows[2], ':'), 61);
    }
    // Kinds 2 and 3 put an empty line between the header and the scale lines.
    EXPECT_NE(shown.find("No Branches Open\n\n\n"), std::string::npos);
  }
}

TEST_F(PlotFixture, ImpedanceMagnitudeOverwritesCoincidingPhase) {
  // 10 Ohm at 0 degrees and 20 Ohm at 90: both quantities at the ends of their limits.
  solved(2, 100.0, 100.0, {10.0, 20.0}, {0.0, 90.0 * kDegree});
  std::vector<std::string> rows = rows_of(run("plz", "\n\n\n"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(plot_field(rows[0]), "*         +         +         +         +         +         +");
  EXPECT_EQ(plot_field(rows[1]), "+         +         +         +         +         +         *");
}

TEST_F(PlotFixture, EndOfInputInADialogueEndsTheCommand) {
  struct Case { const char* command; const char* answers; };
  const Case cases[] = {{"plz", ""}, {"plz", "n\n"}, {"plz", "\n\n"}, {"plf", "\n"}, {"plf", "\n\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.answers);
    p.con.input_ended = false;
    p.state.phase_plot_min = -180.0;
    p.state.phase_plot_max = 180.0;
    solved(c.command[2] == 'z' ? 2 : 1, 100.0, 100.0, {1.0, 2.0}, {0.0, 0.1});
    input.clear();
    input.str(c.answers);
    p.con.input = &input;
    screen.str("");
    p.state.line.text = zt::pad_right(c.command, 64);
    EXPECT_FALSE(zenta::dispatch_command(p));
    EXPECT_EQ(count_of(screen.str(), "Circuit filename"), 0);
    EXPECT_EQ(count_of(screen.str(), "+---------+"), 0);
    EXPECT_EQ(p.state.phase_plot_min, -180.0);
    EXPECT_EQ(p.state.phase_plot_max, 180.0);
  }
}

TEST_F(PlotFixture, SpectrumAloneEndsItsPageWithAnEmptyLine) {
  // No waveform points: the frame of the plot of form 0 with its dB and phase scales.
  p.limits.result_kind = 3;
  p.limits.output_form = 0;
  input.str("\n\n");
  p.con.input = &input;
  zenta::write_frequency_plot(p);
  std::string shown = screen.str();
  EXPECT_EQ(count_of(shown, "Desired Plot Limits"), 2);
  EXPECT_EQ(count_of(shown, "Voltage extremes are  180.0  db  and -180.0  db "), 1);
  EXPECT_EQ(count_of(shown, "Group Delay"), 0);
  auto eng = [&](double v) { return zt::format_eng_value(v, 4, p.config.prefixes); };
  const std::string tail = "No Branches Open\n\n\n" + zt::blanks(14) + eng(180.0) + "db " + zt::blanks(14) +
                           " Magnitude [*] " + zt::blanks(11) + eng(-180.0) + "db \n" + zt::blanks(14) + eng(-180.0) +
                           "Deg" + zt::blanks(14) + "Phase Angle [:]" + zt::blanks(11) + eng(180.0) + "Deg\n" +
                           kFrameRow + "\n";
  EXPECT_NE(shown.find(tail), std::string::npos) << shown;
  EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail);  // an empty line ends the page
  EXPECT_EQ(p.state.last_kind, 3);
}

TEST_F(PlotFixture, MarginsDialogue) {
  struct Case { const char* answers; int top, left, page_length, messages; };
  const Case cases[] = {
      {"3,5\n", 3, 5, 51, 0},   {"2.9,1\n", 2, 1, 53, 0},  {"6,7\n", 6, 7, 45, 0},
      {"1,1\n", 1, 1, 55, 0},   {"7,5\n1,2\n", 1, 2, 55, 1}, {"\n0,3\n3,0\n3,8\n-1,3\n4,4\n", 4, 4, 49, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    p.state.waveform_changed = zenta::kUpToDate;
    std::string shown = run("mar", c.answers);
    EXPECT_EQ(p.state.top_margin, c.top);
    EXPECT_EQ(p.con.left_margin, c.left);
    EXPECT_EQ(p.state.page_length, c.page_length);
    EXPECT_EQ(p.state.waveform_changed, zenta::kChanged);
    EXPECT_EQ(count_of(shown, "\n\nMargin limits exceeded, please re-enter.\n"), c.messages);
    EXPECT_EQ(count_of(shown, " Enter Top margin lines (1-6), Left margin columns (1-7): "), c.messages + 1);
  }
}

TEST_F(PlotFixture, MarginsMoveThePlot) {
  three_point_response(*this);
  run("mar", "2,7\n");
  // Seven margin columns, the first of them the carriage control: six blanks show.
  std::vector<std::string> lines = lines_of(run("plf", "\n\n\n"));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[lines.size() - 5], zt::blanks(2) + kFrameRow);
  EXPECT_EQ(lines[lines.size() - 4].substr(0, 21), zt::blanks(6) + "  100.000  Hz +");
  EXPECT_EQ(lines.back(), zt::blanks(2) + kFrameRow);
}

}  // namespace
