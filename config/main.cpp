// ZENTACFG and MZENTACFG: write the configuration file of the build into the current directory.
#include <iostream>

#include "config/config_program.h"
#include "lib/signals.h"

int main() {
  zt::install_signal_handlers(false);
  zt::Console con;
  con.input = &std::cin;
  con.screen = &std::cout;
#ifdef ZENTA_COPROCESSOR
  constexpr bool coprocessor = true;
#else
  constexpr bool coprocessor = false;
#endif
  int status = zcfg::run_config_program(con, coprocessor);
  zt::finish_output(con);
  return status;
}
