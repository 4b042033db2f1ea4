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
void command_open_close(Program& program, bool open);
void command_remark(Program& program);
void command_name(Program& program);
void command_node(Program& program);
void command_reference(Program& program);

// Disk commands: rea, wri, bri, sav (by the current command index); dri and dir.
void command_file(Program& program);
void command_directory(Program& program);
// The file dialogue as the circuit program runs it: its kind names, suffix, name, directory.
zt::FileDialogue circuit_file_dialogue(const Program& program);

// Page margins ("mar").
void command_margins(Program& program);

// Branch list, results header and the circuit program's page continuation.
void command_list(Program& program);
void write_results_header(Program& program);
// Starts the next page of program.pages: on the printer the top margin and the line
// "<name> continued from Page nnn; Time is ..."; on the screen only the page count.
void continue_page(Program& program);

}  // namespace zenta
