// Branch entry and editing: new, add, mod, ins, del, ope, clo, and the circuit's small
// settings rem, nam, nod and dbr; type recognition from a branch name.
#pragma once
#include <string_view>

#include "config/config_file.h"

namespace zenta {

struct Program;

// Circuit description and editing.
void command_new(Program& program);
void command_add(Program& program);
void command_modify(Program& program);
void command_insert(Program& program);
void command_delete(Program& program);
void command_open(Program& program);
void command_close(Program& program);
void command_remark(Program& program);
void command_name(Program& program);
void command_node(Program& program);
void command_reference(Program& program);

// Branch type (1 on, the entry keywords included) whose 3-letter, 2-letter or 1-letter code
// begins `name` (upper case), tried from the last type down to 1; 0 when none matches. A
// code of dashes ("-", "--") is no code and matches nothing.
int recognise_type(const zcfg::Configuration& config, std::string_view name);

}  // namespace zenta
