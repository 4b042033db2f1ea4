// The branch list command.
#pragma once

namespace zenta {

struct Program;

// "lis": the branch table on the current output unit, paged, the header on every page.
void command_list(Program& program);

}  // namespace zenta
