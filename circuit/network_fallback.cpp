// Temporary weak definitions so that the programs link while the equations are written.
#include "circuit/network.h"

namespace zenta {

__attribute__((weak)) bool build_equations(const BranchTable&, int, const PointContext&, NodeMatrix&) { return false; }
__attribute__((weak)) bool solve_point(NodeMatrix&, int, int, double, double, double&, double&) { return false; }

}  // namespace zenta
