// The argument of a command that needs one (remark, name, branch, node, reference voltage),
// typed on the command line or asked for, and the lookup of a branch by number or name.
#pragma once
#include <string_view>

namespace zenta {

struct Program;

constexpr int kNoBranch = -1;  // find_branch and prompt_argument: reported, or end of input

// Branch number 1..count named by `text` (a number, or a name whose last slot is taken),
// or kNoBranch after writing why not.
int find_branch(Program& program, std::string_view text);

// Writes `prompt` (a visible text) with the line left open and reads the 48-column answer
// into word 2. False at end of input.
bool ask_argument(Program& program, std::string_view prompt);

// Obtains the argument of the current command into word 2 when the command line carried
// none. The branch commands return the find_branch result; the others 0, or kNoBranch at
// end of input.
int prompt_argument(Program& program);

}  // namespace zenta
