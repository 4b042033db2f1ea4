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

namespace {

// 1 A into R || L || C (1K, 10m, 1u): V = s/C / (s^2 + s/RC + 1/LC), poles at -500 +- j 9987.49 rad/s
// (f0 = 1E4/2pi = 1591.55 Hz, Q = R sqrt(C/L) = 10), one zero at 0.
constexpr const char* kTank = "new\nSIG1,0,1,1\nR1,1,0,1K\nL1,1,0,10m\nC1,1,0,1u\nEND\nwri TANK\n\nexi\n";

std::vector<zptest::Element> elements_of(const std::string& xml, const std::string& cls) {
  std::vector<zptest::Element> all, out;
  EXPECT_EQ(zptest::parse_xml(xml, all), "");
  for (const zptest::Element& e : all)
    if (e.attr.count("class") && e.attr.at("class") == cls) out.push_back(e);
  return out;
}

// The map's x and o where the s-plane puts them: the poles left of the zero at the origin,
// the pair mirrored about the real axis, and f0 and Q beside the upper pole alone; the HTML
// section holds the same roots.
TEST(PoleZeroMap, DrawsTheTanksPolesAndZeroWithF0AndQ) {
  zptest::Scratch s("pz-map");
  s.zenta(kTank);
  const auto run = s.zentaplot("TANK.ZCI --fre 100,100K,-61 --pz --html");
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string svg = zptest::slurp(s / "TANK.svg");
  std::vector<zptest::Element> poles;
  for (const zptest::Element& e : elements_of(svg, "pole"))
    if (e.attr.at("data-label") == "poles") poles.push_back(e);
  std::vector<zptest::Element> zeros;
  for (const zptest::Element& e : elements_of(svg, "zero"))
    if (e.attr.at("data-label") == "zeros") zeros.push_back(e);
  const auto labels = elements_of(svg, "point-label");
  ASSERT_EQ(poles.size(), 2u);
  ASSERT_EQ(zeros.size(), 1u);
  ASSERT_EQ(labels.size(), 1u);
  const double zx = std::stod(zeros[0].attr.at("cx")), zy = std::stod(zeros[0].attr.at("cy"));
  const double p1x = std::stod(poles[0].attr.at("data-x")), p2x = std::stod(poles[1].attr.at("data-x"));
  const double p1y = std::stod(poles[0].attr.at("data-y")), p2y = std::stod(poles[1].attr.at("data-y"));
  EXPECT_LT(p1x, zx);
  EXPECT_NEAR(p1x, p2x, 0.01);
  EXPECT_NEAR((p1y + p2y) / 2, zy, 0.011);
  // re = -500/2pi = -79.6 Hz, im = 9987.49/2pi = 1589.6 Hz: the pole stands 20 times further
  // up than left, on axes of the same unit (pixels per Hz differ between the axes).
  EXPECT_GT(std::fabs(p1y - zy), 10.0);
  EXPECT_NE(labels[0].text.find("f0 1.59155 KHz"), std::string::npos) << labels[0].text;
  EXPECT_NE(labels[0].text.find("Q 10"), std::string::npos) << labels[0].text;
  EXPECT_LT(std::stod(labels[0].attr.at("y")), zy);  // beside the upper pole
  const std::string html = zptest::slurp(s / "TANK.html");
  std::vector<zptest::Element> all;
  ASSERT_EQ(zptest::parse_xml(html, all), "");
  EXPECT_NE(html.find("<h2>Poles and zeros</h2>"), std::string::npos);
  int pole_rows = 0, zero_rows = 0;
  for (const zptest::Element& e : all)
    if (e.name == "td" && e.path.size() >= 3 && e.text == "pole") ++pole_rows;
    else if (e.name == "td" && e.text == "zero") ++zero_rows;
  EXPECT_EQ(pole_rows, 2);
  EXPECT_EQ(zero_rows, 1);
  EXPECT_NE(html.find("<td>-500</td>"), std::string::npos);
  EXPECT_NE(html.find("worst relative residual"), std::string::npos);
  EXPECT_NE(html.find("No pole cancelled a zero"), std::string::npos);
  // Without --pz the page has no map.
  const auto plain = s.zentaplot("TANK.ZCI --fre 100,100K,-61 -o PLAIN");
  ASSERT_EQ(plain.status, 0) << plain.out;
  EXPECT_EQ(zptest::slurp(s / "PLAIN.svg").find("class=\"pole\""), std::string::npos);
}

// --pz without --fre: a decade below the smallest root's |s|/2pi to a decade above the
// largest, in equal ratios. The tank's roots: 0 (left out) and 1591.55 Hz, so 159.155 Hz
// to 15.9155 KHz, 20 points a decade: 41 points. Without --pz a circuit still needs --fre.
TEST(PoleZeroCli, TakesADefaultDecadeSpanAroundTheRoots) {
  zptest::Scratch s("pz-span");
  s.zenta(kTank);
  const auto run = s.zentaplot("TANK.ZCI --pz --no-svg");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("over 41 points"), std::string::npos) << run.out;
  const auto rows = zptest::csv_rows(zptest::slurp(s / "TANK.csv"));
  ASSERT_EQ(rows.size(), 42u);
  EXPECT_NEAR(std::stod(rows[1][0]), 1E4 / 6.283185307179586 / 10, 1e-3);
  EXPECT_NEAR(std::stod(rows.back()[0]), 1E4 / 6.283185307179586 * 10, 1e-1);
  EXPECT_EQ(s.zentaplot("TANK.ZCI --no-svg").status, 2);
}

}  // namespace
