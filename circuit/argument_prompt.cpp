// Argument prompts of the description commands and the branch lookup.
#include "circuit/argument_prompt.h"

#include <array>
#include <string>

#include "circuit/commands.h"
#include "circuit/program.h"
#include "lib/fixed_format.h"
#include "lib/shell.h"

namespace zenta {

namespace {

// Gets the second word of a description command, asking for it when the line lacks it, and turns
// it into a branch number where the command acts on a branch. The word lives in field[1], which
// both the typed line and the prompts use, so the lookup reads whichever came last.
constexpr std::size_t kNameWidth = 8;

// Verbs of commands 12 to 17, right-aligned in 7 columns; 13 is a placeholder.
constexpr std::array<std::string_view, 6> kBranchVerbs{" Modify", " ------", " Insert", " Delete", "   Open", "  Close"};


}  // namespace

int find_branch(Program& p, std::string_view text) {
  const BranchTable& table = p.branches;
  std::string name = zt::folded_name(text, kNameWidth);
  int n = zt::read_integer_field(text, p.config.prefixes);
  // A number within the slot range is final: with 12 branches, 12 returns 12, while 13 is refused
  // without a name search. Numbers outside that range fall through to the name lookup.
  if (n >= 1 && n <= kBranchSlots) {
    if (n <= table.count) return n;
    zt::screen_message(p.con, " Branch Number" + zt::format_i(n, 3) + " not in circuit" + p.con.reenter_suffix);
    return kNoBranch;
  }
  if (name[0] >= ')' && name[0] <= 'Z') {
    // Searching downwards makes the highest-numbered branch win when names repeat: of slots 3 and
    // 7, 7 is returned.
    for (int k = table.count; k >= 1; --k)
      if (table.slot[k].name == name) return k;
  }
  zt::screen_text(p.con, " Branch nomenclature \"" + zt::trim_right(name) + "\" not in list" + p.con.reenter_suffix);
  return kNoBranch;
}

bool ask_argument(Program& p, std::string_view prompt) {
  zt::screen_open(p.con, " " + std::string(prompt));
  std::string answer;
  // A failed read leaves field[1] as it was.
  if (!zt::read_line(p.con, answer, zt::kFieldWidth)) return false;
  p.buffers.field[1] = answer;
  return true;
}

// Returns the branch number for branch commands, 0 for the others, and kNoBranch when the read or
// lookup fails.
int prompt_argument(Program& p) {
  const ProgramState& st = p.state;
  const int k = st.line.command_index;
  const bool given = st.line.argument_index != 0;
  // Must stay a reference: ask_argument writes field[1], and find_branch then reads the answer
  // through word2.
  std::string& word2 = p.buffers.field[1];
  switch (k) {
    case kRem:
      return zt::prompt_argument(p.con, given, "        Remark Line |", word2) ? 0 : kNoBranch;
    case kNam:
      return zt::prompt_argument(p.con, given, zt::blanks(27) + "New circuit name within program |", word2) ? 0
                                                                                                            : kNoBranch;
    case kDri:
    case kDir:
      // The directory command checks the answer before it replaces the prefix.
      if (!zt::prompt_argument(p.con, given, "Drive:\\Directory(s) |", word2)) return kNoBranch;
      return 0;
    case kMod:
    case kIns:
    case kDel:
    case kOpe:
    case kClo:
      // The index relies on the command codes running on from kMod in the order of kBranchVerbs.
      if (!given && !ask_argument(p, std::string(kBranchVerbs[k - kMod]) + " branch: ")) return kNoBranch;
      return find_branch(p, word2);
    case kNod:
    case kDbr:
      // A word without a digit counts as missing and is asked for again, but the new answer is not
      // checked here.
      if (st.line.argument_index != zt::kWordHasDigit &&
          !ask_argument(p, k == kNod ? " Solution Node Number: " : " Zero-db Reference Voltage: "))
        return kNoBranch;
      return 0;
    default:
      return 0;  // the file commands run the file dialogue instead
  }
}

}  // namespace zenta
