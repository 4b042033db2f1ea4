// The circuit program's command operations, one function per dispatched command.
#pragma once

#include "lib/file_dialogue.h"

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

// Disk commands: rea, wri, bri, sav (by the current command index); dri and dir.
void command_file(Program& program);
void command_directory(Program& program);
// The file dialogue as the circuit program runs it: its kind names, suffix, name, directory.
zt::FileDialogue circuit_file_dialogue(const Program& program);


}  // namespace zenta
