// zentaplot: connects the arguments and the standard streams to the tool, and returns its status.
#include <iostream>
#include <string_view>
#include <vector>

#include "lib/signals.h"
#include "zentaplot/cli.h"

int main(int argc, char** argv) {
  // As the programs do: a write past the file-size limit fails with EFBIG and is reported.
  zt::install_signal_handlers(false);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return zp::run(args, std::cout, std::cerr);
}
