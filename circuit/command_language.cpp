// The circuit program's command table: one row per position, as the lookup numbers them,
// and the shell's own commands (on off dos hel dat mar per wor exi qui).
// Commands 1 to 25 look their second word up; from 26 on the rest of the line is ignored.
#include "circuit/command_language.h"

#include <array>

#include "circuit/analysis.h"
#include "circuit/argument_prompt.h"
#include "circuit/branch_entry.h"
#include "circuit/branch_list.h"
#include "circuit/codes.h"
#include "circuit/file_commands.h"
#include "circuit/limits.h"
#include "circuit/program.h"
#include "circuit/results.h"
#include "circuit/waveform_input.h"
#include "lib/dialogues.h"
#include "lib/help_pages.h"
#include "lib/time_stamp.h"

namespace zenta {

namespace {

using zt::SecondWord;
// Short names for the three ways a row treats the text after its command word, so that each table
// row stays on one line.
constexpr SecondWord kIgnored = SecondWord::ignored;
constexpr SecondWord kKeyword = SecondWord::keyword;
// Taken by rows 8 to 11 (rem, nam, dri, dir), where what follows the command is not looked up as a
// keyword.
constexpr SecondWord kFreeText = SecondWord::free_text;

// 132 lines make six full pages of 22.
constexpr int kHelpLines = 132;
constexpr int kHelpPageLines = 22;
constexpr char kHelpFile[] = "ZENTA.HLP";

// Only raises a flag: the handler returns normally, and dispatch_command reads the flag afterwards
// to report that the program is to end. Rows exi and qui share it.
void exit_program(Program& p) { p.state.line.exit_requested = true; }
// A table row's handler receives nothing but the Program, so the on and off settings each need a
// function of their own.
void printer_on(Program& p) { zt::switch_printer(p.con, true); }
void printer_off(Program& p) { zt::switch_printer(p.con, false); }

// Fills rows 35, 36, 37 and 42, which keeps their numbers occupied so that the later rows still
// match the Command values.
void not_implemented(Program& p) { zt::screen_text(p.con, "  Command not implemented this version..."); }

void command_dos(Program& p) {
  zt::dos_escape(p.con, " Enter word COMMAND to stay in DOS, word EXIT to quit DOS and return to ZENTA");
}

void show_help(Program& p) {
  zt::show_help_pages(p.con, kHelpFile, kHelpLines, kHelpPageLines,
                      "*** Error...unable to read Help File, help cancelled.");
}

void show_time(Program& p) {
  // The call requires a stamp to fill; this command only shows the time, so the stamp is dropped.
  zt::TimeStamp unused;
  zt::write_time_stamp(p.con, zt::StampMode::now, unused, zt::kScreen);
}

void command_margins(Program& p) {
  ProgramState& st = p.state;
  // When the dialogue returns false, the page length and the change mark below stay as they were.
  if (!zt::margins_dialogue(p.con, "  Enter Top margin lines (1-6), Left margin columns (1-7): ", p.config.prefixes,
                            p.buffers, st.top_margin))
    return;
  // The top margin counts twice: a margin of 3 shortens the page by 6 lines, and the prompted
  // range of 1 to 6 by 2 to 12.
  st.page_length = kPageLines - 2 * st.top_margin;
  st.waveform_changed = kChanged;
}

// Positions 13 and 37 ("###") and 36 (blank) hold no word that can be typed. Row k is
// command k: a new command is appended.
constexpr auto kCommands = std::to_array<zt::Command<Program>>({
    {{"pri", "pr", "p"}, command_print_plot, kKeyword},
    {{"plo", "pl", "="}, command_print_plot, kKeyword},
    {{"fre", "fr", "f"}, command_frequency, kKeyword},
    {{"imp", "im", "z"}, command_frequency, kKeyword},
    {{"spe", "sp", "s"}, command_spectrum, kKeyword},
    {{"tim", "ti", "t"}, command_time, kKeyword},
    {{"env", "en", "e"}, command_time, kKeyword},
    {{"rem", "rm", "*"}, command_remark, kFreeText},
    {{"nam", "na", "$"}, command_name, kFreeText},
    {{"dri", "dr", "&"}, command_directory, kFreeText},
    {{"dir", "di", "&"}, command_directory, kFreeText},
    {{"mod", "mo", "m"}, command_modify, kKeyword},
    {{"###", "##", "#"}, nullptr, kKeyword},
    {{"ins", "in", "^"}, command_insert, kKeyword},
    {{"del", "de", "|"}, command_delete, kKeyword},
    {{"ope", "op", "o"}, command_open, kKeyword},
    {{"clo", "cl", "c"}, command_close, kKeyword},
    {{"rea", "re", "r"}, command_file, kKeyword},
    {{"wri", "wr", "w"}, command_file, kKeyword},
    {{"bri", "br", "b"}, command_file, kKeyword},
    {{"sav", "sa", "/"}, command_file, kKeyword},
    {{"get", "ge", "g"}, command_waveform, kKeyword},
    {{"wav", "wa", "~"}, command_waveform, kKeyword},
    {{"nod", "no", "n"}, command_node, kKeyword},
    {{"dbr", "db", "d"}, command_reference, kKeyword},
    {{"dc ", "dc", "_"}, set_dc_point, kIgnored},
    {{"add", "ad", "a"}, command_add, kIgnored},
    {{"lis", "li", "l"}, command_list, kIgnored},
    {{"on ", "on", "("}, printer_on, kIgnored},
    {{"off", "of", ")"}, printer_off, kIgnored},
    {{"dos", "do", "\\"}, command_dos, kIgnored},
    {{"hel", "he", "?"}, show_help, kIgnored},
    {{"exi", "ex", "x"}, exit_program, kIgnored},
    {{"qui", "qu", "q"}, exit_program, kIgnored},
    {{"per", "pe", "%"}, not_implemented, kIgnored},
    {{"   ", "  ", ""}, not_implemented, kIgnored},
    {{"###", "##", ""}, not_implemented, kIgnored},
    {{"set", "se", ""}, command_settings, kIgnored},
    {{"new", "", ""}, command_new, kIgnored},
    {{"dat", "", ""}, show_time, kIgnored},
    {{"mar", "", ""}, command_margins, kIgnored},
    {{"wor", "", ""}, not_implemented, kIgnored},
    {{"prf", "", ""}, command_print_kind, kIgnored},
    {{"prz", "", ""}, command_print_kind, kIgnored},
    {{"prs", "", ""}, command_print_kind, kIgnored},
    {{"prt", "", ""}, command_print_kind, kIgnored},
    {{"pre", "", ""}, command_print_kind, kIgnored},
    {{"plf", "", ""}, command_print_kind, kIgnored},
    {{"plz", "", ""}, command_print_kind, kIgnored},
    {{"pls", "", ""}, command_print_kind, kIgnored},
    {{"plt", "", ""}, command_print_kind, kIgnored},
    {{"ple", "", ""}, command_print_kind, kIgnored},
});
// Compares the row count alone (52 rows, kPle is 52), not the order. A row put in the middle would
// pass here yet shift every later command away from its number in commands.h, and handlers shared
// by several rows would then take the wrong case.
static_assert(kCommands.size() >= kPle, "every named command has its row");

// Prompt i is shown while output unit i is current.
std::string_view command_prompt(const Program& p) {
  // Output units count from 1 and the array from 0, so unit 1 reads prompts[0]. The unit must be
  // at least 1: 0 would turn into a huge index in the unsigned cast.
  return p.state.prompts[static_cast<std::size_t>(p.con.output_unit - 1)];
}

// The editing commands set their own mode; every prompt starts from list entry's.
void reset_edit_mode(Program& p) { p.state.edit_mode = kListEntry; }

}  // namespace

// A const object at namespace scope is private to its source file by default; the extern
// declaration in the included header is what lets the start-up link to it. The table and the two
// hooks above stay private and are reached through this object.
const zt::Shell<Program> kCircuitShell{kCommands, true, 0, command_prompt, reset_edit_mode};

// The shell's result is reduced to found or not found; callers take the command's number from
// state.line.
bool split_command_line(Program& p) { return zt::split_command_line(p, p.state.line, kCircuitShell) != nullptr; }

// The result does not tell whether the command succeeded: an improper line still returns true, and
// the program goes on to the next prompt.
bool dispatch_command(Program& p) {
  zt::run_command_line(p, p.state.line, kCircuitShell);
  // The end of input counts as an exit too, since no further line could bring an exi or qui.
  return !p.state.line.exit_requested && !p.con.input_ended;
}

}  // namespace zenta
