// The configuration program: writes the build's configuration file into the current directory.
#pragma once
#include "lib/console.h"

namespace zcfg {

// The whole run: banner, file, stop message. Returns the exit status: 0 when the file was
// written, 1 when it could not be (an existing file is then left unchanged).
int run_config_program(zt::Console& con, bool coprocessor);

}  // namespace zcfg
