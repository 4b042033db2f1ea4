// Command tables, the splitter of the command line, and the dispatch of every position.
#include "circuit/command_language.h"

#include <string>

#include "circuit/analysis.h"
#include "circuit/commands.h"
#include "circuit/program.h"
#include "circuit/shell.h"
#include "circuit/waveform_input.h"
#include "lib/fixed_format.h"

namespace zenta {

namespace {

constexpr std::array<std::string_view, 52> kThreeLetter{
    "pri", "plo", "fre", "imp", "spe", "tim", "env", "rem", "nam", "dri", "dir", "mod", "###",
    "ins", "del", "ope", "clo", "rea", "wri", "bri", "sav", "get", "wav", "nod", "dbr", "dc ",
    "add", "lis", "on ", "off", "dos", "hel", "exi", "qui", "per", "   ", "###", "set", "new",
    "dat", "mar", "wor", "prf", "prz", "prs", "prt", "pre", "plf", "plz", "pls", "plt", "ple"};

// Position 36 has no word at all; its blank entries are never found by a non-blank key.
constexpr std::array<std::string_view, 38> kTwoLetter{
    "pr", "pl", "fr", "im", "sp", "ti", "en", "rm", "na", "dr", "di", "mo", "##",
    "in", "de", "op", "cl", "re", "wr", "br", "sa", "ge", "wa", "no", "db", "dc",
    "ad", "li", "on", "of", "do", "he", "ex", "qu", "pe", "  ", "##", "se"};

constexpr std::array<std::string_view, 35> kOneChar{
    "p", "=", "f", "z", "s", "t", "e", "*", "$", "&", "&", "m", "#", "^", "|", "o", "c", "r",
    "w", "b", "/", "g", "~", "n", "d", "_", "a", "l", "(", ")", "\\", "?", "x", "q", "%"};

void improper_command(Program& p) { zt::screen_text(p.con, "  Improper command" + p.con.reenter_suffix); }

}  // namespace

const zt::CommandTables kCircuitCommands{kThreeLetter, kTwoLetter, kOneChar};

bool split_command_line(Program& p) {
  ProgramState& st = p.state;
  const std::string& line = st.command_line;
  const auto [start1, end1, start2, end2] = zt::locate_words(std::string_view(line).substr(0, 64));
  std::string& word1 = p.buffers.field[0];
  std::string& word2 = p.buffers.field[1];
  word1.assign(zt::kFieldWidth, ' ');
  word2.assign(zt::kFieldWidth, ' ');
  st.command_index = 0;
  st.argument_index = 0;
  st.argument_start = start2;
  if (start1 > 0 && end1 > 0) {
    word1 = zt::pad_right(std::string_view(line).substr(start1 - 1, end1 - start1), zt::kFieldWidth);
    st.command_index = -1;
  }
  if (start2 > 0 && end2 > 0) {
    word2 = zt::pad_right(std::string_view(line).substr(start2 - 1, end2 - start2), zt::kFieldWidth);
    st.argument_index = -1;
  }
  if (st.command_index != 0) st.command_index = zt::lookup_command(word1, kCircuitCommands);
  if (st.command_index <= 0) {
    improper_command(p);
    return false;
  }
  int k = st.command_index;
  if (k > kDbr) return true;
  if (st.argument_index != 0) st.argument_index = zt::lookup_command(word2, kCircuitCommands);
  if (st.argument_index == k) {
    improper_command(p);
    return false;
  }
  if (k >= kRem && k <= kDir && st.argument_index != 0) {
    // Free text: everything from the second word to the end of the line.
    std::size_t last = line.find_last_not_of(' ');
    word2 = zt::pad_right(std::string_view(line).substr(start2 - 1, last + 2 - start2), zt::kFieldWidth);
  }
  return true;
}

bool dispatch_command(Program& p) {
  ProgramState& st = p.state;
  if (!split_command_line(p)) return true;
  const int k = st.command_index;
  const int arg = st.argument_index;
  auto needs_circuit = [&]() {
    if (st.node_count > 0) return true;
    zt::screen_text(p.con, "  No circuit described");
    return false;
  };
  auto request = [&](int form, int kind) { results_request(p, form, kind); };
  switch (k) {
    case kPri:
    case kPlo:
      if (arg >= kFre && arg <= kEnv) request(k, arg - 2);
      else improper_command(p);
      break;
    case kFre:
    case kImp:
      if (k == kFre && arg == kDc) set_dc_point(p);
      else if (arg == kPri || arg == kPlo) request(arg, k == kFre ? 1 : 2);
      else command_frequency_limits(p);  // from the line when it holds numbers
      break;
    case kSpe:
      if (arg == kPri || arg == kPlo) request(arg, 3);
      else if (arg == 0) request(0, 3);
      else improper_command(p);
      break;
    case kTim:
    case kEnv:
      if (arg > kPlo) improper_command(p);
      else if (arg == kPri || arg == kPlo) request(arg, k == kTim ? 4 : 5);
      else command_time_limits(p);  // from the line when it holds numbers
      break;
    case kRem:
      command_remark(p);
      break;
    case kNam:
      command_name(p);
      break;
    case kMod:
      if (needs_circuit()) command_modify(p);
      break;
    case kIns:
      if (needs_circuit()) command_insert(p);
      break;
    case kDel:
      if (needs_circuit()) command_delete(p);
      break;
    case kOpe:
    case kClo:
      if (needs_circuit()) command_open_close(p, k == kOpe);
      break;
    case kNod:
      if (needs_circuit()) command_node(p);
      break;
    case kDbr:
      command_reference(p);
      break;
    case kAdd:
      command_add(p);
      break;
    case kNew:
      command_new(p);
      break;
    case kLis:
      command_list(p);
      break;
    case kFree13:
      improper_command(p);
      break;
    case kOn:
      zt::switch_printer(p.con, true);
      break;
    case kOff:
      zt::switch_printer(p.con, false);
      break;
    case kDos:
      dos_escape(p, " Enter word COMMAND to stay in DOS, word EXIT to quit DOS and return to ZENTA");
      break;
    case kHel:
      show_help(p);
      break;
    case kExi:
    case kQui:
      return false;
    case kPer:
    case kFree37:
    case kWor:
      not_implemented(p);
      break;
    case kDat:
      show_time(p);
      break;
    case kDc:
      set_dc_point(p);
      break;
    case kSet:
      command_settings(p);
      break;
    case kMar:
      command_margins(p);
      break;
    case kRea:
    case kWri:
    case kBri:
    case kSav:
      command_file(p);
      break;
    case kDri:
    case kDir:
      command_directory(p);
      break;
    case kGet:
    case kWav:
      command_waveform(p);
      break;
    default:
      if (k >= kPrf && k <= kPle) {
        if (k < kPrf + 5) request(1, k - 42);
        else request(2, k - 47);
      } else {
        not_implemented(p);
      }
      break;
  }
  return !p.con.input_ended;
}

}  // namespace zenta
