// One row per branch type: what entry, the check, the files and the list need to know of
// it. The solver's admittance rule of each base type stays in network.cpp and its
// conversion into coefficients in coefficients.cpp: those are the type's equations.
#pragma once
#include <array>
#include <cstddef>

#include "circuit/circuit_model.h"
#include "config/config_file.h"

namespace zenta {

// A value that the conversion into coefficients divides by must not be 0.
enum class ZeroDivisor : unsigned char { none, first, second, either };

constexpr std::size_t kNoUnit = 99;  // no unit name in the list: blanks

struct BranchTypeTraits {
  int type;                 // BranchType
  std::size_t value1_unit;  // unit_names index of value 1 in the list (kNoUnit: blanks)
  std::size_t value2_unit;  // ... of value 2, shown for two-value types
  bool two_values;          // the list shows value 2 after value 1 (LQ to PRL)
  bool passive;             // may control a dependent source
  ZeroDivisor zero_divisor; // the entry refuses a 0 here
  int group_kind;           // MacroKind: 0 ordinary, 1-4 the macromodel it enters
};

using zcfg::kUnitAmp, zcfg::kUnitFd, zcfg::kUnitHy, zcfg::kUnitMho, zcfg::kUnitOhm;

// Types 1 to 17 in order; LQ and CQ show "Q  " for their second value (kNoUnit there).
constexpr std::array<BranchTypeTraits, 17> kBranchTypes{{
    {kRes, kUnitOhm, kUnitFd, false, true, ZeroDivisor::first, kOrdinary},
    {kCap, kUnitFd, kUnitFd, false, true, ZeroDivisor::none, kOrdinary},
    {kInd, kUnitHy, kUnitFd, false, true, ZeroDivisor::first, kOrdinary},
    {kLq, kUnitHy, kNoUnit, true, true, ZeroDivisor::first, kOrdinary},
    {kCq, kUnitFd, kNoUnit, true, true, ZeroDivisor::second, kOrdinary},
    {kSrl, kUnitOhm, kUnitHy, true, true, ZeroDivisor::none, kOrdinary},
    {kSrc, kUnitOhm, kUnitFd, true, true, ZeroDivisor::none, kOrdinary},
    {kPrc, kUnitOhm, kUnitFd, true, true, ZeroDivisor::first, kOrdinary},
    {kPrl, kUnitOhm, kUnitHy, true, true, ZeroDivisor::either, kOrdinary},
    {kSig, kUnitAmp, kUnitFd, false, false, ZeroDivisor::none, kOrdinary},
    {kIdc, kUnitAmp, kUnitFd, false, false, ZeroDivisor::none, kOrdinary},
    {kGms, kUnitMho, kUnitFd, false, false, ZeroDivisor::none, kOrdinary},
    {kHfs, kNoUnit, kUnitFd, false, false, ZeroDivisor::none, kOrdinary},
    {kTrf, kNoUnit, kNoUnit, false, false, ZeroDivisor::none, kTransformer},
    {kZln, kNoUnit, kNoUnit, false, false, ZeroDivisor::none, kLine},
    {kQtr, kNoUnit, kNoUnit, false, false, ZeroDivisor::none, kTransistor},
    {kOpa, kNoUnit, kNoUnit, false, false, ZeroDivisor::none, kAmplifier},
}};

// The slot codes of each macromodel group, position by position: 100*(10*kind + position)
// + the base type whose rule the solver applies to the slot.
constexpr std::array<int, 4> kTransformerSlots{1003, 1103, 1213, 1313};
constexpr std::array<int, 3> kLineSlots{2015, 2115, 2215};
constexpr std::array<int, 4> kTransistorSlots{3001, 3102, 3213, 3301};
constexpr std::array<int, 5> kAmplifierSlots{4001, 4101, 4201, 4312, 4412};

// Row of an entered type 1..17; nullptr for anything else.
constexpr const BranchTypeTraits* branch_traits(int type) {
  return type >= kRes && type <= kOpa ? &kBranchTypes[static_cast<std::size_t>(type - 1)] : nullptr;
}

// The rows' types are their positions, and each group's slots number its positions.
constexpr bool traits_in_order() {
  for (std::size_t i = 0; i < kBranchTypes.size(); ++i)
    if (kBranchTypes[i].type != static_cast<int>(i) + 1) return false;
  return kTransformerSlots.size() == static_cast<std::size_t>(group_size(kTransformer)) &&
         kLineSlots.size() == static_cast<std::size_t>(group_size(kLine)) &&
         kTransistorSlots.size() == static_cast<std::size_t>(group_size(kTransistor)) &&
         kAmplifierSlots.size() == static_cast<std::size_t>(group_size(kAmplifier));
}
static_assert(traits_in_order());

// A code that a circuit file may hold: an ordinary type or a slot of a known group at its
// position.
constexpr bool known_slot_code(int code) {
  if (code >= kRes && code <= kHfs) return true;
  for (int c : kTransformerSlots) if (c == code) return true;
  for (int c : kLineSlots) if (c == code) return true;
  for (int c : kTransistorSlots) if (c == code) return true;
  for (int c : kAmplifierSlots) if (c == code) return true;
  return false;
}

}  // namespace zenta
