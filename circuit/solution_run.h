// The solution run: every point of the requested kind solved when the stored results are
// not valid, with the progress line, and the report of a point that fails.
#pragma once

namespace zenta {

struct Program;

// Points of the requested kind: the sweep for kinds 1 and 2, the coefficients for 3 to 5.
int points_of_kind(const Program& program);
// Solves every point when the stored results are not valid. Returns false when no
// results can be shown (messages written).
bool solution_run(Program& program);
// Clears the progress line and writes the two "Error in Analysis..." lines.
void report_analysis_failure(Program& program);

}  // namespace zenta
