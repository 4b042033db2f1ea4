// Nodes whose voltage the equations leave open: a group of nodes that no element joins to
// node 0 can be shifted by a common voltage without changing any branch current.
#pragma once
#include <array>

#include "circuit/circuit_model.h"

namespace zenta {

// Per node 1..node_count, whether it floats (entry 0, node 0, never does).
using FloatingNodes = std::array<bool, kMaxNodes + 1>;

// Groups the nodes by the elements that take part: each admittance joins its two nodes, a
// controlled source joins the nodes of its controlling branch (the voltage or current it
// reads); its own two nodes are only driven, like those of an independent source, which
// joins nothing. Marks the nodes of every group that does not reach node 0. At 0 Hz the
// elements open there (capacitors, series R-C) join nothing either; otherwise every element
// with a value joins. Nodes outside 1..node_count are ignored.
void find_floating_nodes(const BranchTable& table, int node_count, bool at_zero_hz, FloatingNodes& floating);

// Whether `node` floats, as above.
bool node_floats(const BranchTable& table, int node_count, int node, bool at_zero_hz);

}  // namespace zenta
