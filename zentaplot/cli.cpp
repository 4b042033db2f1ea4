// The command line of zentaplot.
#include "zentaplot/cli.h"

#include <algorithm>
#include <ostream>

#include "zentaplot/spice.h"

namespace zp {

int run(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err) {
  if (std::find(args.begin(), args.end(), "--spice") != args.end()) return run_spice(args, out, err);
  err << "zentaplot: nothing to do (try --help)\n";
  return kExitBadInput;
}

}  // namespace zp
