// zentaplot --sens and --at: the file, the ranked table and the refusals.
#include <gtest/gtest.h>

#include "tests/zentaplot/zentaplot_support.h"

namespace {

TEST(SensitivityCli, WritesOneRowPerPointAndValueAndRanksThePointNearestAt) {
  zptest::Scratch s("sens-cli");
  s.zenta("new\nSIG1,0,1,1m\nR1,1,0,1K\nC1,1,0,1u\nEND\nwri RC\n\nexi\n");
  const auto run = s.zentaplot("RC.ZCI --fre 10,10K,-4 --sens --at 150 --html");
  ASSERT_EQ(run.status, 0) << run.out;
  // 10, 100, 1K, 10K: 100 Hz is nearest 150; the corner is 159 Hz, so R and C share S_mag 0.5.
  EXPECT_NE(run.out.find("sensitivities at 100 Hz (point 2)"), std::string::npos) << run.out;
  const auto rows = zptest::csv_rows(zptest::slurp(s / "RC-sens.csv"));
  ASSERT_EQ(rows.size(), 1u + 4u * 4u);  // I, phase, R, C at four points
  EXPECT_EQ(rows[0].size(), 10u);
  EXPECT_EQ(rows[0][5], "S_mag");
  EXPECT_EQ(rows[3][1], "R1");
  EXPECT_EQ(rows[3][3], "R");
  EXPECT_NE(zptest::slurp(s / "RC.html").find("class=\"sensitivities\""), std::string::npos);

  for (const char* bad : {"RC.ZCI --fre 10,10K,-4 --at 150", "RC.ZCI --fre 10,10K,-4 --sens --at -1",
                          "RC.ZCI --fre 10,10K,-4 --sens --at", "RC.csv --sens"}) {
    const auto r = s.zentaplot(bad);
    EXPECT_EQ(r.status, 2) << bad << "\n" << r.out;
    EXPECT_EQ(r.out.rfind("zentaplot: ", 0), 0u) << r.out;
  }
}

}  // namespace
