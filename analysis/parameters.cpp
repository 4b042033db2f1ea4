// The parameter list of a branch table and the setting of values as entry stores them.
#include "analysis/parameters.h"

#include <array>
#include <cmath>

#include "circuit/branch_types.h"
#include "circuit/macro_groups.h"
#include "lib/fixed_format.h"

namespace za {

namespace {

using zenta::BranchTable;

constexpr double kLeastCoupling = 0.01;  // entry's bounds of the transformer's k, exclusive
constexpr double kMostCoupling = 0.9991;

// Order matters in these tables: the name at index i belongs to value_index i + 1, for listing and
// setting alike, so reordering one would attach names to other values. The views point at string
// literals, so a Parameter may keep its name after the table it came from is gone.
constexpr std::array<std::string_view, 1> kR{"R"}, kC{"C"}, kL{"L"}, kI{"I"}, kGm{"gm"}, kGain{"gain"};
constexpr std::array<std::string_view, 2> kLQ{"L", "Q"}, kCQ{"C", "Q"}, kRL{"R", "L"}, kRC{"R", "C"},
    kSignal{"I", "phase"};
constexpr std::array<std::string_view, 3> kTransformer{"Lp", "n", "k"};
constexpr std::array<std::string_view, 4> kLine{"Zo", "velocity", "length", "attenuation"},
    kTransistor{"hfe", "fc", "Ic", "hoe"}, kAmplifier{"gain_db", "fc", "Rin", "Rout"};

// The value at value_index of the group whose typed values are g.
double& typed_value(zenta::GroupAnswers& g, int value_index) {
  // Indexes 1 and 2 fall on the first value line, 3 and 4 on the second: a transformer's k, index
  // 3, is second_line[0]. The reference lets set_parameters write through it, and callers keep
  // value_index within 1 to the number of names.
  return value_index <= 2 ? g.first_line[static_cast<std::size_t>(value_index - 1)]
                          : g.second_line[static_cast<std::size_t>(value_index - 3)];
}

// The slot starts a whole group that group_answers can read.
bool whole_group(const BranchTable& table, int k, zenta::GroupAnswers& g) { return zenta::group_answers(table, k, g); }

}  // namespace

// The length of the span doubles as the upper limit of value_index in set_parameters, and an empty
// one makes a type contribute no parameters.
std::span<const std::string_view> parameter_names(int type) {
  switch (type) {
    case zenta::kRes: return kR;
    case zenta::kCap: return kC;
    case zenta::kInd: return kL;
    case zenta::kLq: return kLQ;
    case zenta::kCq: return kCQ;
    case zenta::kSrl: case zenta::kPrl: return kRL;
    case zenta::kSrc: case zenta::kPrc: return kRC;
    case zenta::kSig: return kSignal;
    case zenta::kIdc: return kI;
    case zenta::kGms: return kGm;
    case zenta::kHfs: return kGain;
    case zenta::kTrf: return kTransformer;
    case zenta::kZln: return kLine;
    case zenta::kQtr: return kTransistor;
    case zenta::kOpa: return kAmplifier;
    default: return {};
  }
}

std::vector<Parameter> list_parameters(const BranchTable& table) {
  std::vector<Parameter> out;
  // The step depends on what is found at k, so each path through the body must advance k itself.
  for (int k = 1; k <= table.count;) {
    const zenta::BranchRecord& b = table.slot[k];
    const zenta::CodeParts parts = zenta::decompose_code(b.type_code);
    const std::string name = zt::trim_right(b.name);
    if (parts.kind == zenta::kOrdinary) {
      const std::span<const std::string_view> names = parameter_names(b.type_code);
      for (std::size_t i = 0; i < names.size(); ++i)
        out.push_back({k, name, static_cast<int>(i) + 1, names[i], i == 0 ? b.value1 : b.value2, names[i] == "phase"});
      ++k;
      continue;
    }
    zenta::GroupAnswers g;
    // An unreadable group is passed one slot at a time, so an intact branch right after it is
    // still found.
    if (!whole_group(table, k, g)) {
      ++k;
      continue;
    }
    const std::span<const std::string_view> names = parameter_names(g.type);
    for (std::size_t i = 0; i < names.size(); ++i) {
      const int index = static_cast<int>(i) + 1;
      out.push_back({k, name, index, names[i], typed_value(g, index), false});
    }
    // Stepping over the whole group keeps its inner slots from being examined as starts of their
    // own.
    k += zenta::group_size(parts.kind);
  }
  return out;
}

// Values are applied in order, each to the table its predecessors left, so two values for one
// macromodel both take effect and the later of two for the same parameter wins. An empty list
// returns ok.
SetStatus set_parameters(BranchTable& table, std::span<const ParameterValue> values, double two_pi,
                         double degrees_per_radian) {
  for (const ParameterValue& v : values) {
    if (v.slot < 1 || v.slot > table.count || v.value_index < 1) return SetStatus::no_such_parameter;
    zenta::BranchRecord& b = table.slot[v.slot];
    const zenta::CodeParts parts = zenta::decompose_code(b.type_code);
    if (parts.kind == zenta::kOrdinary) {
      if (v.value_index > static_cast<int>(parameter_names(b.type_code).size())) return SetStatus::no_such_parameter;
      (v.value_index == 1 ? b.value1 : b.value2) = v.value;
      // The new value is already stored when conversion fails, and stays there.
      if (!zenta::convert_branch_values(table, v.slot, two_pi, degrees_per_radian)) return SetStatus::not_convertible;
      continue;
    }
    zenta::GroupAnswers g;
    if (!whole_group(table, v.slot, g) || v.value_index > static_cast<int>(parameter_names(g.type).size()))
      return SetStatus::no_such_parameter;
    // Entry's refusals at the value lines: no 0, and a coupling strictly within its bounds.
    if (v.value == 0.0) return SetStatus::refused;
    // The range test is negated so that a NaN, which fails both comparisons, is refused too.
    if (g.type == zenta::kTrf && v.value_index == 3 && !(v.value > kLeastCoupling && v.value < kMostCoupling))
      return SetStatus::refused;
    // Only one typed value changes; the others, read back from the table by group_answers, go into
    // the refill unchanged.
    typed_value(g, v.value_index) = v.value;
    std::array<zenta::BranchRecord, zenta::kLargestGroup> slots;
    const int size = zenta::fill_group(g, two_pi, slots);
    for (int pos = 0; pos < size; ++pos) {
      zenta::BranchRecord& s = table.slot[v.slot + pos];
      s.value1 = slots[static_cast<std::size_t>(pos)].value1;
      s.value2 = slots[static_cast<std::size_t>(pos)].value2;
    }
    // A second loop, so that the whole group holds its new values before the first of its slots is
    // converted.
    for (int pos = 0; pos < size; ++pos)
      if (!zenta::convert_branch_values(table, v.slot + pos, two_pi, degrees_per_radian))
        return SetStatus::not_convertible;
  }
  return SetStatus::ok;
}

}  // namespace za
