// Floating nodes, found from the structure of the circuit alone: whatever the values, the
// equations of a group that nothing joins to node 0 are singular, so a voltage in it is not
// a result. The elimination would still produce one from rounding residue.
#include "circuit/floating_nodes.h"

#include <algorithm>
#include <numeric>

#include "circuit/branch_types.h"

namespace zenta {

namespace {

bool zero_pair(const BranchCoefficients& c) { return c.coef1 == 0.0 && c.coef2 == 0.0; }

// Whether slot j adds exactly nothing to the equations: its coefficients are zero, or it
// is open at 0 Hz. Only what certainly gives an exact zero counts; anything else joins.
bool vanishes(const BranchTable& table, int j, bool dc, int depth = 0) {
  const CodeParts parts = decompose_code(table.slot[j].type_code);
  const BranchCoefficients& c = table.coef[j];
  if (parts.kind == kLine) return false;
  if (parts.kind == kAmplifier) return parts.position <= 2 ? zero_pair(c) : c.coef1 == 0.0;
  switch (point_rule_of(parts.base)) {
    case kTimesF:  // CAP, PRC
      return c.coef1 == 0.0 && (dc || c.coef2 == 0.0);
    case kOverF: case kLqRule:  // IND, PRL, LQ
      return !dc && zero_pair(c);  // an inductor at 0 Hz is 1.0E6
    case kCqRule:
      return dc || zero_pair(c);
    case kSrcRule:
      return dc || c.coef2 == 0.0;
    case kControlledRule: {
      if (parts.base == kGms) return zero_pair(c);
      if (c.coef1 == 0.0) return true;
      const int d = table.slot[j].status;
      // A controller is passive (the check refuses others); the depth only guards a loop.
      return depth < 4 && d >= 1 && d <= table.count && vanishes(table, d, dc, depth + 1);
    }
    default:  // RES, SRL, and a source as a controller
      return zero_pair(c);
  }
}

int root(std::array<int, kMaxNodes + 1>& parent, int n) {
  while (parent[n] != n) n = parent[n] = parent[parent[n]];
  return n;
}

void join_nodes(std::array<int, kMaxNodes + 1>& parent, int a, int b) {
  a = root(parent, a);
  b = root(parent, b);
  // Node 0 stays the root of its group.
  if (a < b) parent[b] = a;
  else parent[a] = b;
}

}  // namespace

void find_floating_nodes(const BranchTable& table, int node_count, bool at_zero_hz, FloatingNodes& floating) {
  floating.fill(false);
  if (node_count < 1 || node_count > kMaxNodes) return;
  std::array<int, kMaxNodes + 1> parent;
  std::iota(parent.begin(), parent.end(), 0);
  auto in_range = [&](int n) { return n >= 0 && n <= node_count; };
  const int count = std::min(table.count, kBranchSlots);
  for (int j = 1; j <= count; ++j) {
    if (!slot_takes_part(table, j)) continue;
    const BranchRecord& b = table.slot[j];
    const CodeParts parts = decompose_code(b.type_code);
    const int rule = point_rule_of(parts.base);
    if (parts.kind == kOrdinary && (rule == kSignalRule || rule == kDirectRule)) continue;  // sources join nothing
    if (vanishes(table, j, at_zero_hz)) continue;
    int a = b.plus_node, m = b.minus_node;
    if (rule == kControlledRule) {
      const BranchRecord& control = table.slot[b.status];
      a = control.plus_node;
      m = control.minus_node;
    }
    if (in_range(a) && in_range(m)) join_nodes(parent, a, m);
  }
  for (int n = 1; n <= node_count; ++n) floating[n] = root(parent, n) != 0;
}

bool node_floats(const BranchTable& table, int node_count, int node, bool at_zero_hz) {
  FloatingNodes floating;
  find_floating_nodes(table, node_count, at_zero_hz, floating);
  return node >= 1 && node <= std::min(node_count, kMaxNodes) && floating[node];
}

}  // namespace zenta
