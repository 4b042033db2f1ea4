// The elimination paths this processor can take, for tests that run on each of them.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "circuit/network.h"

namespace zenta_test {

inline std::vector<zenta::EliminationPath> available_paths() {
  std::vector<zenta::EliminationPath> paths;
  for (zenta::EliminationPath p : {zenta::EliminationPath::portable, zenta::EliminationPath::avx2})
    if (zenta::elimination_path_available(p)) paths.push_back(p);
  return paths;
}

// A test's name suffix for its path.
inline std::string path_name(const testing::TestParamInfo<zenta::EliminationPath>& info) {
  switch (info.param) {
    case zenta::EliminationPath::portable: return "portable";
    case zenta::EliminationPath::avx2: return "avx2";
    default: return "automatic";
  }
}

}  // namespace zenta_test
