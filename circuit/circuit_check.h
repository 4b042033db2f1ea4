// The pass over the circuit after every change: node count and node of solution, links of
// dependent sources, cautions, the solver's coefficient pairs, open count and time stamp.
#pragma once

namespace zenta {

struct Program;

enum class CheckEntry {
  full,        // after list entry, "ins", "del", "mod" and reading a circuit file
  from_links,  // after "ope", "clo" and "nod": nodes are unchanged
};

// What it writes and stamps depends on state.edit_mode.
void circuit_check(Program& program, CheckEntry entry);

}  // namespace zenta
