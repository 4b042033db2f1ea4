// zentaplot --pz: the file of roots, the summary with its residual, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/zentaplot/zentaplot_support.h"

namespace {

// 1 mA drawn from the node into R || C from the node's side: V = -R / (1 + s R C), one pole at -1/RC = -1000
// rad/s (f0 = 1000 / 2 pi Hz, Q = 1/2), K = -1/C.
TEST(PoleZeroCli, WritesTheRootsAndTheGainOfAnRc) {
  zptest::Scratch s("pz-cli");
  s.zenta("new\nSIG1,0,1,1m\nR1,1,0,1K\nC1,1,0,1u\nEND\nwri RC\n\nexi\n");
  const auto run = s.zentaplot("RC.ZCI --fre 10,10K,-20 --pz --no-svg");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("1 poles, 0 zeros"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("worst relative residual"), std::string::npos) << run.out;
  const auto rows = zptest::csv_rows(zptest::slurp(s / "RC-pz.csv"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0], "kind");
  EXPECT_EQ(rows[1][0], "pole");
  EXPECT_NEAR(std::stod(rows[1][1]), -1000.0, 1e-9);
  EXPECT_EQ(std::stod(rows[1][2]), 0.0);
  EXPECT_NEAR(std::stod(rows[1][3]), 1000.0 / 6.283185307179586, 1e-9);
  EXPECT_NEAR(std::stod(rows[1][4]), 0.5, 1e-12);
  EXPECT_EQ(rows[2][0], "gain");
  EXPECT_NEAR(std::stod(rows[2][1]), -1e-3 / 1e-6, 1e-6);
}

// An LQ names its branch; a solution file takes no --pz.
TEST(PoleZeroCli, RefusesIrrationalBranchesAndOtherFiles) {
  zptest::Scratch s("pz-refuse");
  s.zenta("new\nSIG1,0,1,1m\nR1,1,0,1K\nLQ1,1,0,1m,50\nEND\nwri LQ\n\nexi\n");
  const auto run = s.zentaplot("LQ.ZCI --fre 10,10K,-4 --pz --no-svg");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find("branch LQ1"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("constant Q"), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(s / "LQ-pz.csv"));
  const auto other = s.zentaplot("LQ.csv --pz");
  EXPECT_EQ(other.status, 2);
}

}  // namespace
