// zentaplot's pictures read back from their SVG: the phase line broken where it wraps,
// dots on sparse sweeps and lone points, tick labels on short logarithmic spans, one
// prefix per axis, lines kept off the frame, the legend off every curve; and the runs at
// several nodes, in the plot and in the CSV's column groups.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

#include "zentaplot/csv.h"
#include "zentaplot/plot.h"
#include "zentaplot/report.h"
#include "zentaplot_support.h"

namespace {

using zptest::Scratch;

struct Point {
  double x, y;
};

struct Rect {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool holds(Point p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
};

struct Label {
  double pos;  // x of an x label, y of a y label (the label sits 4 below its line)
  std::string text;
};

// One panel of a page as the SVG draws it.
struct PanelView {
  Rect frame, legend;
  std::vector<Label> xt, yt;
  std::vector<std::string> curve_labels;      // data-label of each polyline
  std::vector<std::vector<Point>> curves;     // their points
  std::vector<std::pair<std::string, Point>> markers;
  std::vector<std::pair<Point, Point>> stems;  // foot, top
};

std::vector<Point> points_of(const std::string& list) {
  std::vector<Point> out;
  std::stringstream in(list);
  for (std::string p; in >> p;) {
    const std::size_t comma = p.find(',');
    out.push_back({std::stod(p.substr(0, comma)), std::stod(p.substr(comma + 1))});
  }
  return out;
}

Rect rect_of(const zptest::Element& e) {
  const double x = std::stod(e.attr.at("x")), y = std::stod(e.attr.at("y"));
  return {x, y, x + std::stod(e.attr.at("width")), y + std::stod(e.attr.at("height"))};
}

std::vector<PanelView> panels_of(const std::string& svg) {
  std::vector<zptest::Element> els;
  EXPECT_EQ(zptest::parse_xml(svg, els), "");
  std::vector<PanelView> out;
  bool in_legend = false;
  for (const auto& e : els) {
    const std::string cls = e.attr.count("class") ? e.attr.at("class") : "";
    if (e.name == "g" && cls == "panel") out.emplace_back();
    if (out.empty()) continue;
    PanelView& p = out.back();
    if (e.name == "g") in_legend = cls == "legend";
    if (cls == "frame") p.frame = rect_of(e);
    if (in_legend && e.name == "rect") p.legend = rect_of(e);
    if (cls == "xtick") p.xt.push_back({std::stod(e.attr.at("x")), e.text});
    if (cls == "ytick") p.yt.push_back({std::stod(e.attr.at("y")) - 4.0, e.text});
    if (cls == "curve") {
      p.curve_labels.push_back(e.attr.at("data-label"));
      p.curves.push_back(points_of(e.attr.at("points")));
    }
    if (cls == "marker") p.markers.push_back({e.attr.at("data-label"), {std::stod(e.attr.at("cx")), std::stod(e.attr.at("cy"))}});
    if (cls == "stems") {
      std::stringstream in(e.attr.at("d"));
      for (std::string m, v; in >> m >> v;) {
        std::string top;
        in >> top;
        const Point foot{std::stod(m.substr(1)), std::stod(v)};
        p.stems.push_back({foot, {foot.x, std::stod(top.substr(1))}});
      }
    }
  }
  return out;
}

double label_at(const std::vector<Label>& labels, const std::string& text) {
  for (const Label& l : labels)
    if (l.text == text) return l.pos;
  ADD_FAILURE() << "no label " << text;
  return NAN;
}

// A frequency response as a solution file would give it.
zp::Response response(std::vector<double> freq, std::vector<double> deg, bool logarithmic) {
  zp::Response r;
  r.kind = zp::Kind::response;
  r.circuit_name = "T";
  r.logarithmic = logarithmic;
  r.freq = freq;
  r.phase_deg = deg;
  for (std::size_t i = 0; i < freq.size(); ++i) {
    r.mag.push_back(1.0 / (1.0 + static_cast<double>(i)));
    r.db.push_back(20.0 * std::log10(r.mag.back()));
    r.phase.push_back(deg[i] / 57.29577951308232);
    r.delay.push_back(i == 0 ? NAN : 1e-3 / (1.0 + static_cast<double>(i)));
  }
  return r;
}

std::string svg_of(const zp::Report& rep) { return zp::render_svg(zp::report_page(rep), true); }

zp::Report report_of(const zp::Response& r) {
  zp::Report rep;
  rep.has_response = true;
  rep.response = r;
  return rep;
}

// --- Phase ----------------------------------------------------------------------------

TEST(ZentaplotPhase, LineBreaksAtTheWrapAndRunsToBothEdges) {
  // 150, 170 at 100 and 200 Hz, then -170 at 400 Hz: continued, 190 at 400 Hz, so the
  // line reaches +180 half way (in log frequency) between 200 and 400 Hz, at 282.8 Hz.
  const zp::Response r = response({100, 200, 400, 800}, {150, 170, -170, -150}, true);
  const PanelView phase = panels_of(svg_of(report_of(r)))[1];
  ASSERT_EQ(phase.curves.size(), 2u);
  const double top = label_at(phase.yt, "180"), foot = label_at(phase.yt, "-180");
  const std::vector<Point>& before = phase.curves[0];
  const std::vector<Point>& after = phase.curves[1];
  ASSERT_EQ(before.size(), 3u);
  ASSERT_EQ(after.size(), 3u);
  const double x200 = before[1].x, x400 = after[1].x;
  EXPECT_NEAR(x200, label_at(phase.xt, "200"), 0.01);
  EXPECT_NEAR(before.back().y, top, 0.01);
  EXPECT_NEAR(after.front().y, foot, 0.01);
  EXPECT_NEAR(before.back().x, (x200 + x400) / 2, 0.02);
  EXPECT_NEAR(after.front().x, before.back().x, 0.01);
  // No segment of either part is steeper than the data: no stroke across the panel.
  for (const auto& c : phase.curves)
    for (std::size_t i = 1; i < c.size(); ++i) EXPECT_LT(std::fabs(c[i].y - c[i - 1].y), std::fabs(top - foot) / 4);

  // --unwrap: one line, the phase going on past 180.
  zp::Report unwrapped = report_of(r);
  zp::unwrap_phase(unwrapped.response);
  EXPECT_EQ(unwrapped.response.phase_deg, (std::vector<double>{150, 170, 190, 210}));
  EXPECT_EQ(panels_of(svg_of(unwrapped))[1].curves.size(), 1u);
  // Whole turns over several wraps, either way.
  zp::Response down = response({1, 2, 3, 4, 5}, {-90, 170, 60, -60, 170}, false);
  zp::unwrap_phase(down);
  EXPECT_EQ(down.phase_deg, (std::vector<double>{-90, -190, -300, -420, -550}));
}

TEST(ZentaplotPhase, NegativeVoltageAtZeroHertzIsItsSizeAt180Degrees) {
  zp::Response r = response({0, 100}, {0, 178}, false);
  r.mag[0] = -1.25;
  r.db[0] = 20 * std::log10(1.25);
  zp::Response z = r;
  z.kind = zp::Kind::impedance;
  zp::show_sign_at_dc(r);
  zp::show_sign_at_dc(z);
  EXPECT_EQ(r.mag[0], 1.25);
  EXPECT_EQ(r.phase_deg[0], 180.0);
  EXPECT_EQ(r.phase_deg[1], 178.0);
  EXPECT_EQ(z.mag[0], -1.25);  // an impedance keeps what ZENTA gives
  const auto rows = zptest::csv_rows(zp::response_csv(r));
  EXPECT_EQ(rows[1][1], "1.25");
  EXPECT_EQ(rows[1][3], "180");

  // The real run: an inverting stage at 0 Hz, where ZENTA's table prints -V at 0 Deg.
  Scratch s("dc-sign");
  const std::string screen = s.zenta(
      "new\nSIG1,1,0,10u\nR1,1,0,1K\nR2,1,0,47K\nQ1,1,0,2\n100,1M\n1m,10u\nR3,2,0,4.7K\nEND\nwri CE\ndc\nprf\nexi\n");
  const std::size_t at = screen.find("0.000  Hz");
  ASSERT_NE(at, std::string::npos) << screen;
  const std::string line = screen.substr(at, screen.find('\n', at) - at);
  EXPECT_NE(line.find("0.00 Deg"), std::string::npos) << line;
  auto run = s.zentaplot("CE.ZCI --fre dc");
  ASSERT_EQ(run.status, 0) << run.out;
  const auto csv = zptest::csv_rows(zptest::slurp(s / "CE.csv"));
  ASSERT_EQ(csv.size(), 2u);
  EXPECT_EQ(csv[1][3], "180");
  EXPECT_GT(std::stod(csv[1][1]), 0.0);
  EXPECT_NE(line.find("-" + csv[1][1].substr(0, 4)), std::string::npos) << line;  // ZENTA's is the same size, signed
  // --fre dc draws its point: a dot on each panel, inside the frame, the phase on 180.
  const std::vector<PanelView> panels = panels_of(zptest::slurp(s / "CE.svg"));
  ASSERT_EQ(panels.size(), 2u);
  for (const PanelView& p : panels) {
    ASSERT_EQ(p.markers.size(), 1u);
    EXPECT_GT(p.markers[0].second.x, p.frame.left + 5);
    EXPECT_TRUE(p.frame.holds(p.markers[0].second));
  }
  EXPECT_NEAR(panels[1].markers[0].second.y, label_at(panels[1].yt, "180"), 0.01);
}

// --- Points -----------------------------------------------------------------------------

TEST(ZentaplotPoints, SparseSweepsGetADotAtEachPoint) {
  struct Case {
    std::size_t points;
    bool dots;
  };
  for (const Case c : {Case{2, true}, Case{30, true}, Case{31, false}, Case{200, false}}) {
    SCOPED_TRACE(c.points);
    std::vector<double> f, deg;
    for (std::size_t i = 0; i < c.points; ++i) {
      f.push_back(100.0 * std::pow(100.0, static_cast<double>(i) / static_cast<double>(c.points - 1)));
      deg.push_back(-80.0 * static_cast<double>(i) / static_cast<double>(c.points));
    }
    const std::vector<PanelView> panels = panels_of(svg_of(report_of(response(f, deg, true))));
    for (int p : {0, 1}) {
      std::size_t dots = 0;
      for (const auto& [label, at] : panels[static_cast<std::size_t>(p)].markers) {
        ++dots;
        EXPECT_TRUE(panels[static_cast<std::size_t>(p)].frame.holds(at));
      }
      EXPECT_EQ(dots, c.dots ? c.points : 0u) << "panel " << p;
    }
  }
}

// --- Axes -------------------------------------------------------------------------------

// A label's value with its prefix letter.
double value_of(const std::string& label) {
  double v = std::stod(label);
  switch (label.back()) {
    case 'M': return v * 1e6;
    case 'K': return v * 1e3;
    case 'm': return v * 1e-3;
    case 'u': return v * 1e-6;
    case 'n': return v * 1e-9;
    case 'p': return v * 1e-12;
    default: return v;
  }
}

// The labels of a log frequency axis over [lo, hi], each where its value lies.
std::vector<std::string> log_axis_labels(double lo, double hi) {
  const zp::Response r = response({lo, std::sqrt(lo * hi), hi}, {0, -10, -20}, true);
  const PanelView level = panels_of(svg_of(report_of(r)))[0];
  const double x_lo = level.curves[0].front().x, x_hi = level.curves[0].back().x;
  std::vector<std::string> labels;
  for (const Label& l : level.xt) {
    labels.push_back(l.text);
    // The label's value, read back with its prefix, sits at its place on the log scale.
    const double v = value_of(l.text);
    const double want = x_lo + (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo)) * (x_hi - x_lo);
    EXPECT_NEAR(l.pos, want, 0.6) << l.text;  // two-decimal coordinates, three-digit labels
  }
  return labels;
}

TEST(ZentaplotAxes, LogSpansShorterThanADecadeAreLabelled) {
  struct Case {
    double lo, hi;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {10, 1e6, {"10", "100", "1K", "10K", "100K", "1M"}},  // decades, each its own prefix
      {15, 1000, {"0.02K", "0.05K", "0.1K", "0.2K", "0.5K", "1K"}},
      {25e3, 95e3, {"30K", "40K", "50K", "60K", "70K", "80K", "90K"}},
      {1.2e3, 1.8e3, {"1.2K", "1.3K", "1.4K", "1.5K", "1.6K", "1.7K", "1.8K"}},
      {0.9, 1.1, {"0.9", "0.95", "1", "1.05", "1.1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lo);
    EXPECT_EQ(log_axis_labels(c.lo, c.hi), c.labels);
  }
}

// The prefix letters of an axis's labels (none for "0" and plain numbers).
std::set<char> letters(const std::vector<Label>& labels) {
  std::set<char> out;
  for (const Label& l : labels)
    if (!l.text.empty() && std::isalpha(static_cast<unsigned char>(l.text.back()))) out.insert(l.text.back());
  return out;
}

TEST(ZentaplotAxes, EveryLabelOfALinearAxisCarriesOnePrefix) {
  // Ranges whose ticks cross a prefix boundary (800u and 1m, 500 and 1K, 200m and 1).
  struct Case {
    double lo, hi;  // of the value axis
    std::string prefix;
  };
  const Case cases[] = {{0.0, 1.4e-3, "m"}, {-0.2, 1.2, ""}, {200, 1500, "K"}, {-3e-6, 2e-6, "u"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hi);
    zp::Page page;
    zp::Panel p;
    p.x = {"Time", "Sec", false, false};
    p.y = {"Amplitude", "V", false, false};
    zp::Series s;
    s.label = "v";
    s.x = {0.0, 5e-4, 1e-3, 1.5e-3};
    s.y = {c.lo, c.hi, c.lo, c.hi};
    p.series.push_back(s);
    page.panels.push_back(p);
    const PanelView v = panels_of(zp::render_svg(page, true))[0];
    // Distinct labels, each where its value lies.
    ASSERT_GE(v.yt.size(), 3u);
    const Label& a = v.yt.front();
    const Label& b = v.yt.back();
    for (const Label& l : v.yt)
      EXPECT_NEAR(l.pos, a.pos + (value_of(l.text) - value_of(a.text)) / (value_of(b.text) - value_of(a.text)) * (b.pos - a.pos), 0.02)
          << l.text;
    EXPECT_EQ(letters(v.yt), c.prefix.empty() ? std::set<char>{} : std::set<char>{c.prefix[0]});
    EXPECT_EQ(letters(v.xt), std::set<char>{'m'});  // 0, 0.5m, 1m, 1.5m: not 500u beside 1m
  }
}

TEST(ZentaplotAxes, TheZeroHertzLineOfASpectrumStandsInsideTheFrame) {
  Scratch s("dc-line");
  s.zenta("wav\nSIGSHAPE\npul\n1m\n1n,500u,1n\nwri PULSE\nexi\nexi\n");
  for (const char* args : {"PULSE.ZWF", "PULSE.ZWF --db -o DB"}) {
    SCOPED_TRACE(args);
    auto r = s.zentaplot(args);
    ASSERT_EQ(r.status, 0) << r.out;
    const PanelView lines = panels_of(zptest::slurp(s / (std::string(args).find("db") != std::string::npos ? "DB.svg" : "PULSE.svg")))[0];
    ASSERT_FALSE(lines.stems.empty());
    const auto& [foot, top] = lines.stems.front();
    EXPECT_GT(foot.x, lines.frame.left + 5);  // not under the frame's left edge
    EXPECT_NEAR(foot.x, label_at(lines.xt, "0"), 0.01);
    EXPECT_LT(top.y, foot.y - 50);  // a line of 0.5 V (-6 dB) that can be seen
  }
  // --db: the 0 Hz line of a half-duty pulse at 20 log10(0.5) = -6.02 dB, on its ticks.
  const PanelView db = panels_of(zptest::slurp(s / "DB.svg"))[0];
  const double y0 = label_at(db.yt, "0"), y20 = label_at(db.yt, "-20");
  EXPECT_NEAR(db.stems.front().second.y, y0 + 20 * std::log10(0.5) / -20.0 * (y20 - y0), 0.05);
}

// --- Legend -----------------------------------------------------------------------------

// Whether the segment a-b comes within the rectangle (sampled finely).
bool meets(const Rect& r, Point a, Point b) {
  for (int k = 0; k <= 400; ++k) {
    const double t = k / 400.0;
    if (r.holds({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t})) return true;
  }
  return false;
}

void expect_legend_clear(const PanelView& p) {
  ASSERT_GT(p.legend.right, p.legend.left);
  EXPECT_TRUE(p.frame.holds({p.legend.left, p.legend.top}) && p.frame.holds({p.legend.right, p.legend.bottom}));
  for (const auto& c : p.curves)
    for (std::size_t i = 0; i < c.size(); ++i) {
      EXPECT_FALSE(p.legend.holds(c[i])) << "point " << i;
      if (i > 0) {
        EXPECT_FALSE(meets(p.legend, c[i - 1], c[i])) << "segment to " << i;
      }
    }
  for (const auto& [label, at] : p.markers) EXPECT_FALSE(p.legend.holds(at));
  for (const auto& [foot, top] : p.stems) EXPECT_FALSE(meets(p.legend, foot, top));
}

TEST(ZentaplotLegend, CrossesNoCurveWhereverTheCurvesRun) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> curves;  // y at x = 0, 1, ..., over the same x
  };
  const Case cases[] = {
      {"falling from the upper left", {{10, 9, 7, 4, 0}}},
      {"rising to the upper right", {{0, 4, 7, 9, 10}}},
      {"through all four corners", {{10, 0, 10, 0, 10}, {0, 10, 0, 10, 0}}},
      {"flat along top and foot", {{10, 10, 10, 10, 10}, {0, 0, 0, 0, 0}, {5, 5, 5, 5, 5}}},
      {"a V and its mirror", {{10, 5, 0, 5, 10}, {0, 5, 10, 5, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zp::Page page;
    zp::Panel p;
    p.x = {"Frequency", "Hz", false, false};
    p.y = {"Level", "dB", false, false};
    int color = 0;
    for (const auto& ys : c.curves) {
      zp::Series s;
      s.label = "a curve with a long name " + std::to_string(color);
      s.color = color++;
      for (std::size_t i = 0; i < ys.size(); ++i) s.x.push_back(static_cast<double>(i));
      s.y = ys;
      p.series.push_back(s);
    }
    page.panels.push_back(p);
    expect_legend_clear(panels_of(zp::render_svg(page, true))[0]);
  }
  // The real pictures: a spectrum's stems, a phase broken at its wraps, several nodes.
  zp::Response wraps = response({10, 100, 1e3, 1e4, 1e5}, {-10, -120, 170, 40, -100}, true);
  for (const PanelView& p : panels_of(svg_of(report_of(wraps)))) expect_legend_clear(p);
}

// --- Several nodes ----------------------------------------------------------------------

const char* kLadder = "rem four RC sections\nnew\nSIG1,1,0,1m\nR1,1,0,1K\nR2,1,2,1K\nC3,2,0,100n\nR4,2,3,1K\n"
                      "C5,3,0,100n\nR6,3,4,1K\nC7,4,0,100n\nR8,4,5,1K\nC9,5,0,100n\nEND\nwri RC4\nexi\n";

TEST(ZentaplotNodes, EachNodeIsItsOwnRunInOneColumnGroupAndOnePicture) {
  Scratch s("nodes");
  s.zenta(kLadder);
  for (const char* extra : {"", " --imp"}) {
    SCOPED_TRACE(extra);
    const std::string sweep = std::string("RC4.ZCI --fre 10,1M,-41") + extra;
    auto r = s.zentaplot(sweep + " --node 2,5,3 -o ALL");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("(41 points at 3 nodes)"), std::string::npos) << r.out;
    const auto all = zptest::csv_rows(zptest::slurp(s / "ALL.csv"));
    ASSERT_EQ(all.size(), 42u);
    // Each group is, column for column, the CSV of that node alone.
    std::size_t column = 1;
    for (int node : {2, 5, 3}) {
      ASSERT_EQ(s.zentaplot(sweep + " --node " + std::to_string(node) + " -o ONE").status, 0);
      const auto one = zptest::csv_rows(zptest::slurp(s / "ONE.csv"));
      ASSERT_EQ(one.size(), all.size());
      for (std::size_t k = 1; k < one[0].size(); ++k, ++column) {
        ASSERT_LT(column, all[0].size());
        EXPECT_EQ(all[0][column], "node" + std::to_string(node) + "_" + one[0][k]);
        for (std::size_t i = 1; i < one.size(); ++i) {
          EXPECT_EQ(all[i][0], one[i][0]);
          EXPECT_EQ(all[i][column], one[i][k]) << all[0][column] << " row " << i;
        }
      }
    }
    EXPECT_EQ(column, all[0].size());
    // One curve a node in each panel, named in the legend, which hides none of them.
    const std::string svg = zptest::slurp(s / "ALL.svg");
    EXPECT_NE(svg.find("at nodes 2, 5, 3"), std::string::npos);
    for (const PanelView& p : panels_of(svg)) {
      for (const char* node : {"node 2", "node 5", "node 3"}) {
        bool found = false;
        for (const std::string& l : p.curve_labels) found = found || l.rfind(node, 0) == 0;
        EXPECT_TRUE(found) << node;
        EXPECT_NE(svg.find(std::string(">") + node), std::string::npos) << node;  // its legend entry
      }
      expect_legend_clear(p);
    }
  }
}

TEST(ZentaplotNodes, BadNodeListsAndMisplacedPlotOptionsAreRefused) {
  Scratch s("node-errors");
  s.zenta(kLadder);
  s.zenta("wav\nSIGSHAPE\npul\n1m\n1n,500u,1n\nwri PULSE\nexi\nexi\n");
  ASSERT_EQ(s.zentaplot("RC4.ZCI --fre 10,1K,-5 -o RC4S --no-svg").status, 0);
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"RC4.ZCI --fre 10,1K,-5 --node 2,2", "node 2 twice"},
      {"RC4.ZCI --fre 10,1K,-5 --node 2,", "give a node number, or several"},
      {"RC4.ZCI --fre 10,1K,-5 --node ,2", "give a node number, or several"},
      {"RC4.ZCI --fre 10,1K,-5 --node 1,2,3,4,5,6,7", "at most 6 nodes"},
      {"RC4.ZCI --fre 10,1K,-5 --node 2,9", "node 9 is not in the circuit"},
      {"RC4.ZCI --fre 10,1K,-5 --node 2,3 --wave PULSE.ZWF --tim 0,1m,100u", "--wave solves one node"},
      {"RC4.ZCI --fre 10,1K,-5 --db", "--db belongs to a waveform file"},
      {"RC4.ZCI --fre 10,1K,-5 --log-z", "--log-z belongs to an impedance run"},
      {"RC4.ZCI --fre 10,1K,-5 --imp --log-delay", "--log-delay belongs to a frequency response run"},
      {"PULSE.ZWF --unwrap", "--unwrap belongs to a solved run"},
      {"RC4S.csv --node 2", "not a file of the suite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = s.zentaplot(std::string(c.args) + " -o OUT");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(s / "OUT.csv"));
  }
  // And where they belong they draw what they say: |Z| at node 1 spans 500 to 800 Ohm,
  // linear on its own, logarithmic on request; the delay over five decades.
  for (const char* args : {"RC4.ZCI --fre 10,1M,-41 --node 1 --imp --log-z -o Z", "RC4.ZCI --fre 10,1M,-41 --log-delay -o D"}) {
    SCOPED_TRACE(args);
    ASSERT_EQ(s.zentaplot(args).status, 0);
    const bool z = std::string(args).find("log-z") != std::string::npos;
    const PanelView p = panels_of(zptest::slurp(s / (z ? "Z.svg" : "D.svg")))[z ? 0 : 2];
    ASSERT_GE(p.yt.size(), 3u);
    // Every label where log10 of its value puts it, on the line through the first and last.
    const Label& a = p.yt.front();
    const Label& b = p.yt.back();
    const double la = std::log10(value_of(a.text)), lb = std::log10(value_of(b.text));
    for (const Label& l : p.yt)
      EXPECT_NEAR(l.pos, a.pos + (std::log10(value_of(l.text)) - la) / (lb - la) * (b.pos - a.pos), 0.6) << l.text;
  }
  ASSERT_EQ(s.zentaplot("RC4.ZCI --fre 10,1M,-41 --node 1 --imp -o ZLIN").status, 0);
  const PanelView lin = panels_of(zptest::slurp(s / "ZLIN.svg"))[0];
  ASSERT_GE(lin.yt.size(), 3u);
  EXPECT_NEAR(lin.yt[2].pos - lin.yt[1].pos, lin.yt[1].pos - lin.yt[0].pos, 0.02);  // equal steps
}

}  // namespace
