// Placeholder until the result plots are built.
#include "circuit/analysis.h"
#include "circuit/commands.h"
#include "circuit/program.h"
#include "circuit/shell.h"

namespace zenta {

void write_frequency_plot(Program& p) { not_implemented(p); }
void command_margins(Program& p) { not_implemented(p); }

}  // namespace zenta
