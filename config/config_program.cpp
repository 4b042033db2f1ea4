// The configuration program's one run: banner, the configuration file, stop message.
#include "config/config_program.h"

#include "config/config_file.h"

namespace zcfg {

int run_config_program(zt::Console& con, bool coprocessor) {
  // Whole records: the first blank of each text is its carriage control.
  zt::screen_line(con, " ");
  zt::screen_line(con, "      ZENTA CONFIGURATION PROGRAM");
  zt::screen_line(con, coprocessor ? "      Version 7M, 1 July 1993" : "      Version 7_, 1 July 1993");
  zt::screen_line(con, coprocessor ? "      80286+ CPU, with math coprocessor)"
                                   : "      Standard CPU (80286+, no coprocessor)");
  zt::screen_line(con, " ");

  if (write_configuration_file(configuration_file_name(coprocessor), standard_configuration(coprocessor)) != 0) {
    zt::screen_text(con, "  Error opening .CFG file for writing...Configuration cancelled");
    return 1;
  }
  zt::screen_text(con, "     Configuration program completed");
  return 0;
}

}  // namespace zcfg
