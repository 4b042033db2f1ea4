// Placeholder until the branch list is built.
#include "circuit/commands.h"
#include "circuit/program.h"
#include "circuit/shell.h"

namespace zenta {

void command_list(Program& p) { not_implemented(p); }
void write_results_header(Program&) {}
void continue_page(Program&) {}

}  // namespace zenta
