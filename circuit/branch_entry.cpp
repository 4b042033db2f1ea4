// Placeholder until branch entry and editing are built.
#include "circuit/commands.h"
#include "circuit/program.h"
#include "circuit/shell.h"

namespace zenta {

void command_new(Program& p) { not_implemented(p); }
void command_add(Program& p) { not_implemented(p); }
void command_modify(Program& p) { not_implemented(p); }
void command_insert(Program& p) { not_implemented(p); }
void command_delete(Program& p) { not_implemented(p); }
void command_open_close(Program& p, bool) { not_implemented(p); }
void command_remark(Program& p) { not_implemented(p); }
void command_name(Program& p) { not_implemented(p); }
void command_node(Program& p) { not_implemented(p); }
void command_reference(Program& p) { not_implemented(p); }

}  // namespace zenta
