// The configuration program's one run: banner, the configuration file, stop message.
#include "config/config_program.h"

#include <string>

#include "config/config_file.h"
#include "lib/safe_write.h"

namespace zcfg {

int run_config_program(zt::Console& con, bool coprocessor) {
  // Whole records: the first blank of each text is its carriage control.
  zt::screen_line(con, " ");
  zt::screen_line(con, "      ZENTA CONFIGURATION PROGRAM");
  zt::screen_line(con, coprocessor ? "      Version 7M, 1 July 1993" : "      Version 7_, 1 July 1993");
  zt::screen_line(con, coprocessor ? "      80286+ CPU, with math coprocessor)"
                                   : "      Standard CPU (80286+, no coprocessor)");
  zt::screen_line(con, " ");

  const char* name = configuration_file_name(coprocessor);
  int status = write_configuration_file(name, standard_configuration(coprocessor));
  if (status != 0) {
    zt::screen_text(con, "  Error opening .CFG file for writing...Configuration cancelled");
    zt::screen_text(con, std::string("  ") + name + ": " + zt::error_cause(status));
    return 1;
  }
  zt::screen_text(con, "     Configuration program completed");
  return 0;
}

}  // namespace zcfg
