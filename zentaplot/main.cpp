// zentaplot: connects the arguments and the standard streams to the tool, and returns its status.
#include <iostream>
#include <string_view>
#include <vector>

#include "zentaplot/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return zp::run(args, std::cout, std::cerr);
}
