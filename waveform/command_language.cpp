// The waveform program's command table: one row per position, as the lookup numbers them,
// and the shell's own commands.
#include "waveform/command_language.h"

#include <array>
#include <string>

#include "lib/console.h"
#include "lib/dialogues.h"
#include "lib/fixed_format.h"
#include "lib/help_pages.h"
#include "lib/shell.h"
#include "waveform/descriptions.h"
#include "waveform/program.h"
#include "waveform/rf_carrier.h"
#include "waveform/tables.h"
#include "waveform/waveform_files.h"

namespace sigshape {

namespace {

// Four full pages: 88 lines at 22 a page. Both counts go to the pager, so they have to follow the
// length of the help text.
constexpr int kHelpLines = 88;
constexpr int kHelpPageLines = 22;
constexpr char kHelpFile[] = "SIGSHAPE.HLP";
// The refusal text in set_time_limits spells this number out, so the two change together.
constexpr int kMaxTimeIncrements = 200;
constexpr int kNameWidth = 8;
constexpr int kPageLines = 56;  // printer lines of a page: body lines = this - 2 * top margin

// Fields count from 0, so index 1 is the second word. A reference is returned because the argument
// prompts leave the typed answer in the same place that a word on the command line would occupy.
std::string& word2(Program& p) { return p.buffers.field[1]; }

void time_limits_dialogue(Program& p) {
  std::string answer;
  // A dialogue that yields no answer leaves the time limits as they were.
  if (!zt::ask_time_limits(p.con, answer)) return;
  set_time_limits(p, answer);
}

void command_margins(Program& p) {
  // The page length is derived from the margin, so it is recomputed as soon as a new margin is
  // accepted: a top margin of 3 gives 56 - 6 = 50 body lines.
  if (zt::margins_dialogue(p.con, " Enter Top margin lines (1-6), Left margin columns (1-7): ", zt::kStandardPrefixes,
                           p.buffers, p.state.top_margin))
    p.state.lines_per_page = kPageLines - 2 * p.state.top_margin;
}

// nam, rem, dri and dir: word 2 itself, or the answer under the ruler.
void command_argument(Program& p) {
  ProgramState& st = p.state;
  // Either sign counts as given: a second word that happens to be a command word is still taken as
  // the name, remark or directory.
  const bool given = st.line.argument_index != 0;
  switch (st.line.command_index) {
    case kNam:
      if (!zt::prompt_argument(p.con, given, zt::blanks(26) + "New Waveform name within program |", word2(p))) return;
      // The name always occupies exactly 8 characters: a longer one is cut, and "AB" gets six
      // blanks.
      st.waveform_name = zt::pad_right(word2(p).substr(0, kNameWidth), kNameWidth);
      return;
    case kRem:
      if (!zt::prompt_argument(p.con, given, "        Remark Line |", word2(p))) return;
      st.remark = zt::pad_right(word2(p), zt::kFieldWidth);
      return;
    // Any further row given this handler needs its own case, or its word would become the
    // directory.
    default:  // dri, dir
      if (!zt::prompt_argument(p.con, given, "Drive:\\Directory(s) |", word2(p))) return;
      st.directory = zt::pad_right(word2(p), zt::kFieldWidth);
      return;
  }
}

void show_help(Program& p) {
  zt::show_help_pages(p.con, kHelpFile, kHelpLines, kHelpPageLines, "*** Unable to read Help File, help cancelled.");
}

void command_dos(Program& p) {
  zt::dos_escape(p.con, std::string(" Enter word COMMAND to stay in DOS, word EXIT to quit DOS and return to ") +
                            (p.coprocessor ? "MSIGSHAP" : "SIGSHAPE"));
}

// pri, plo, spe, tim and env: an output word and a quantity word, in either order
// ("spe pri" is "pri spe"); tim alone or with numbers sets the time limits.
void command_table_or_plot(Program& p) {
  int i1 = p.state.line.command_index;
  int i2 = p.state.line.argument_index;
  // Both tim cases come before the swap below, which would otherwise move the 0 or negative index
  // into i1 and have the command rejected as improper.
  if (i1 == kTim && i2 == 0) {
    time_limits_dialogue(p);
    return;
  }
  // A negative index means word 2 is plain text rather than a command word, here the limits
  // themselves.
  if (i1 == kTim && i2 < 0) {
    set_time_limits(p, word2(p));
    return;
  }
  // Puts the output word first: "spe pri" arrives as 3, 1 and leaves as 1, 3. A lone "spe" becomes
  // 0, 3 and fails the test below, as does a lone "pri" with 1, 0.
  if (i1 >= kSpe && i1 <= kEnv) std::swap(i1, i2);
  // Two output words or two quantity words name no table or plot.
  if ((i1 != kPri && i1 != kPlo) || i2 < kSpe || i2 > kEnv) {
    zt::improper_command(p.con);
    return;
  }
  // The offset relies on spe, tim and env being numbered in the same order as the quantities from
  // kSpectrum on: "pri tim" gives 4 - 3 = 1, the quantity after kSpectrum.
  print_or_plot(p, i1 == kPri ? kTable : kPlot, i2 - kSpe + kSpectrum);
}

// prs to ple: table or plot of one quantity.
void command_print_kind(Program& p) {
  // Two runs of three consecutive commands, tables 23 to 25 and plots 26 to 28, each in quantity
  // order: plt is 27 - 26 = 1 past kSpectrum.
  const int k = p.state.line.command_index;
  if (k < kPls) print_or_plot(p, kTable, k - kPrs + kSpectrum);
  else print_or_plot(p, kPlot, k - kPls + kSpectrum);
}

void command_write(Program& p) { write_command(p, p.state.line.argument_index != 0); }
void command_get(Program& p) { get_command(p, p.state.line.argument_index != 0); }
// The description's result can be dropped here, since dispatch_command looks at input_ended
// itself.
void command_equal(Program& p) { describe_equal(p); }
void command_individual(Program& p) { describe_individual(p); }
void command_pulse(Program& p) { describe_pulse(p); }
// Only raises the flag; dispatch_command turns it into the false that ends the program.
void exit_program(Program& p) { p.state.line.exit_requested = true; }
void printer_on(Program& p) { zt::switch_printer(p.con, true); }
void printer_off(Program& p) { zt::switch_printer(p.con, false); }

using zt::SecondWord;
constexpr SecondWord kIgnored = SecondWord::ignored;
constexpr SecondWord kKeyword = SecondWord::keyword;

// Row k is command k: a new command is appended.
constexpr auto kCommands = std::to_array<zt::Command<Program>>({
    {{"pri", "pr", "p"}, command_table_or_plot, kKeyword},
    {{"plo", "pl", "="}, command_table_or_plot, kKeyword},
    {{"spe", "sp", "s"}, command_table_or_plot, kKeyword},
    {{"tim", "ti", "t"}, command_table_or_plot, kKeyword},
    {{"env", "en", "e"}, command_table_or_plot, kKeyword},
    {{"equ", "eq", "u"}, command_equal, kIgnored},
    {{"ind", "in", "i"}, command_individual, kIgnored},
    {{"nam", "na", "n"}, command_argument, kKeyword},
    {{"rem", "rm", "*"}, command_argument, kKeyword},
    {{"cle", "cl", "#"}, clear_step, kIgnored},
    {{"dri", "dr", "&"}, command_argument, kKeyword},
    {{"dir", "di", "&"}, command_argument, kKeyword},
    {{"get", "ge", "g"}, command_get, kKeyword},
    {{"wri", "wr", "w"}, command_write, kKeyword},
    {{"pul", "pu", "!"}, command_pulse, kIgnored},
    {{"on ", "on", "("}, printer_on, kIgnored},
    {{"off", "of", ")"}, printer_off, kIgnored},
    {{"dos", "do", "\\"}, command_dos, kIgnored},
    {{"hel", "he", "?"}, show_help, kIgnored},
    {{"exi", "ex", "x"}, exit_program, kIgnored},
    {{"qui", "qu", "q"}, exit_program, kIgnored},
    {{"rfc", "rf", ""}, rfc_command, kIgnored},
    {{"prs", "", ""}, command_print_kind, kIgnored},
    {{"prt", "", ""}, command_print_kind, kIgnored},
    {{"pre", "", ""}, command_print_kind, kIgnored},
    {{"pls", "", ""}, command_print_kind, kIgnored},
    {{"plt", "", ""}, command_print_kind, kIgnored},
    {{"ple", "", ""}, command_print_kind, kIgnored},
    {{"mar", "", ""}, command_margins, kIgnored},
});
// This compares the row count with the last number, 29, and not the order, which must be kept in
// step with the Command enum by hand. A command numbered after mar should take its place here.
static_assert(kCommands.size() >= kMar, "every named command has its row");

// The prompt shows the user whether output currently goes to the printer.
std::string_view command_prompt(const Program& p) {
  return p.con.output_unit == zt::kPrinter ? " Wave-> " : " WAVE*> ";
}

}  // namespace

// A second word is looked up only for commands 1 to 14; one beyond ple is improper.
const zt::Shell<Program> kWaveformShell{kCommands, false, kPle, command_prompt, nullptr};

// The handler runs inside the shell call, so both end conditions are read only after it: an exit
// command, or input that ran out during a dialogue.
bool dispatch_command(Program& p) {
  zt::run_command_line(p, p.state.line, kWaveformShell);
  return !p.state.line.exit_requested && !p.con.input_ended;
}

void clear_step(Program& p) {
  WaveformRecord& w = p.wave;
  clear_spectrum(w);
  w.carrier = 0.0;
  w.samples_valid = false;
  // The count is 0 only in a record that has not been set up yet, so the first clear is silent.
  // The test has to precede the assignment below, which makes the count nonzero.
  if (w.coefficient_count != 0) zt::screen_text(p.con, " Coefficient maximum restored to 200; old waveform deleted.");
  w.coefficient_count = kMaxCoefficients;
  // The top margin itself survives a clear; only the page length is derived from it again.
  p.state.lines_per_page = kPageLines - 2 * p.state.top_margin;
}

void set_time_limits(Program& p, std::string_view text) {
  double minimum = 0.0, maximum = 0.0, step = 0.0;
  // The text may be a view of word 2, which lives in the same buffers the reader is given, so it
  // is copied first.
  zt::read_three_values(std::string(text), zt::kStandardPrefixes, p.buffers, minimum, maximum, step);
  if (zt::enter_time_interval(minimum, maximum, step, kMaxTimeIncrements, p.time_limits) ==
      zt::IntervalEntry::refused) {
    zt::screen_message(p.con, " Error - or more than 200 increments requested" + p.con.reenter_suffix);
    return;
  }
  // Reached only with accepted limits: samples computed for the old times no longer fit, while a
  // refusal leaves their flag alone.
  p.wave.samples_valid = false;
}

}  // namespace sigshape
