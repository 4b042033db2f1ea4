// Print and plot requests (pri, plo, spe and prf to ple), and the frequency-domain tables
// of the response, the impedance and the spectrum.
#include "circuit/results.h"

#include <cmath>
#include <string>

#include "circuit/analysis.h"
#include "circuit/codes.h"
#include "circuit/commands.h"
#include "circuit/derived_columns.h"
#include "circuit/listing.h"
#include "circuit/program.h"
#include "circuit/result_plots.h"
#include "circuit/solution_run.h"
#include "circuit/time_response.h"
#include "lib/fixed_format.h"
#include "lib/pages.h"

namespace zenta {

namespace {

// Runs as the page-top callback of write_paged_listing. The heading is chosen by the same
// result_kind that table_row tests, so a column added or widened there must be changed here too.
void table_page_top(Program& p, int page) {
  write_first_page_top(p, page);
  zt::skip_printer_lines(p.con, 2);
  // Eleven dashes and two blanks make one 13-character column. After the two-blank indent, columns
  // start at offsets 2, 15, 28, 41 and 54, so five of them give a rule of 67 characters, and the
  // headings are spaced to match.
  static constexpr std::string_view kRule = "-----------  ";
  std::string heading;
  std::string rule = "  ";
  switch (p.limits.result_kind) {
    case kResponse:
      heading = "   Frequency      Output         db      Phase Angle  Group Delay";
      for (int i = 0; i < 5; ++i) rule += kRule;
      break;
    case kImpedance:
      heading = "   Frequency    Magnitude   Phase Angle     Z Real    Z Imaginary";
      for (int i = 0; i < 5; ++i) rule += kRule;
      break;
    default:
      heading = "   Frequency      Output         db      Phase Angle";
      for (int i = 0; i < 4; ++i) rule += kRule;
      break;
  }
  zt::write_margin(p.con);
  zt::out_line(p.con, heading);
  zt::write_margin(p.con);
  zt::out_line(p.con, rule);
}

void table_row(Program& p, const DerivedColumns& d, int k) {
  const zt::PrefixTable& prefixes = p.config.prefixes;
  auto eng = [&](double v, int style) { return zt::format_eng_value(v, style, prefixes); };
  std::string row = eng(d.frequency[k], 6) + "Hz ";
  if (p.limits.result_kind == kImpedance) {
    row += eng(d.impedance[k], 4) + "Ohm " + zt::format_f(d.phase_deg[k], 8, 2) + " Deg ";
    row += eng(d.resistance[k], 4) + "Ohm" + " " + eng(d.reactance[k], 4) + "Ohm";
  } else {
    row += eng(d.output_voltage[k], 5) + "V  " + zt::format_f(d.level_db[k], 8, 2) + " db" +
           zt::format_f(d.phase_deg[k], 10, 2) +
           " Deg";
    // Group delay has values from point 2 on, so the first row leaves that column blank.
    if (p.limits.result_kind == kResponse && k >= 2) row += eng(d.group_delay[k], 5) + "Sec";
    else row += "  ";
  }
  zt::write_margin(p.con);
  zt::out_line(p.con, row);
}

// Tables of kinds 1 to 3, paged on the current output unit.
void write_frequency_table(Program& p) {
  // Derived once for the whole listing. The row callback holds a reference to this local, so it
  // must not be kept beyond this function.
  DerivedColumns columns;
  derive_columns(p, columns);
  write_paged_listing(p, points_of_kind(p), kTable, table_page_top,
                      [&columns](Program& prog, int k) { table_row(prog, columns, k); });
  p.state.last_kind = p.limits.result_kind;
}

// Table or plot of a print or plot word (pri is 1, plo 2: the output form).
int form_of_word(int word) { return word == kPri ? kTable : kPlot; }

}  // namespace

// The form and kind are stored first because solution_run receives only the program and can learn
// of the request only from the limits. When it returns false nothing is written, but the new form
// and kind stay stored.
void results_request(Program& p, int output_form, int result_kind) {
  p.limits.output_form = output_form;
  p.limits.result_kind = result_kind;
  if (!solution_run(p)) return;
  // Time kinds are split off before the form is looked at, so write_time_output serves both tables
  // and plots. For the other kinds, any form except kTable, including kNoForm, goes to the plot.
  if (is_time_kind(result_kind)) write_time_output(p);
  else if (output_form == kTable) write_frequency_table(p);
  else write_frequency_plot(p);
}

void command_print_plot(Program& p) {
  // The kind is the word's distance from kFre added to kResponse, so both code lists must keep the
  // same order without gaps: tim, three after fre, gives 1 + 3 = 4.
  const zt::CommandLine& line = p.state.line;
  // The quantity words fre, imp, spe, tim, env name kinds 1 to 5.
  if (line.argument_index >= kFre && line.argument_index <= kEnv)
    results_request(p, form_of_word(line.command_index), line.argument_index - kFre + kResponse);
  else zt::improper_command(p.con);
}

// Here pri or plo is the argument, not the command, and an argument index of 0 means spe was typed
// alone.
void command_spectrum(Program& p) {
  const int arg = p.state.line.argument_index;
  if (arg == kPri || arg == kPlo) results_request(p, form_of_word(arg), kSpectrumResponse);
  else if (arg == 0) results_request(p, kNoForm, kSpectrumResponse);
  else zt::improper_command(p.con);
}

// Codes below kPlf are tables and the rest plots, each run counted from its own first word: two
// past kPrf or two past kPlf both give kind 3. The range is not checked, so only prf to ple may be
// routed here.
void command_print_kind(Program& p) {
  const int k = p.state.line.command_index;
  if (k < kPlf) results_request(p, kTable, k - kPrf + kResponse);
  else results_request(p, kPlot, k - kPlf + kResponse);
}

}  // namespace zenta
