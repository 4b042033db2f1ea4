// Print and plot requests: pri, plo, spe and prf to ple, and the tables of kinds 1 to 3.
#pragma once

namespace zenta {

struct Program;

// A print or plot request (an OutputForm and a ResultKind): solve when needed, then write
// the results.
void results_request(Program& program, int output_form, int result_kind);
// pri and plo with a quantity word; spe with or without pri or plo; prf to ple.
void command_print_plot(Program& program);
void command_spectrum(Program& program);
void command_print_kind(Program& program);

}  // namespace zenta
