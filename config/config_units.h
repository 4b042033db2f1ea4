// Positions of the unit names in the configuration file (line 49), shared by the file and
// the branch-type table, which names its units by these positions.
#pragma once
#include <cstddef>

namespace zcfg {

// Positions in Configuration::unit_names.
enum UnitIndex : std::size_t {
  kUnitHy = 0, kUnitFd = 1, kUnitV = 2, kUnitOhm = 3, kUnitAmp = 4,
  kUnitDeg = 5, kUnitMho = 6, kUnitSec = 7, kUnitHz = 8, kUnitDb = 9,
};

constexpr std::size_t kUnitCount = 10;

}  // namespace zcfg
