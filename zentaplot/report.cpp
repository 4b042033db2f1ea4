// The pictures of a run: which panels a response, an impedance, a spectrum, a time response
// or a waveform gets, and the HTML page that carries them with the branch list and the table.
#include "zentaplot/report.h"
#include "zentaplot/csv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "circuit/codes.h"
#include "zentaplot/suite.h"
#include "lib/fixed_format.h"

namespace zp {

namespace {

// 180 / pi: turns the radians of atan2 into the degrees of the waveform's table.
constexpr double kDegrees = 57.29577951308232;
// With the strongest line at +6 dB, lines below -114 dB are left out.
constexpr double kDbSpan = 120.0;  // dB below the strongest line that --db shows

// An unscoped enum, so its values pass as the plain int that series() takes. With several nodes
// the index of the run is used as the number instead, so the first node is drawn in kBlue's color
// and the second in kRed's.
enum Color : int { kBlue = 0, kRed = 1, kGreen = 2, kPurple = 3, kOrange = 4 };

// Drops the blanks at both ends and shrinks each inner run of blanks to a single one.
std::string trimmed(std::string s) {
  std::size_t a = s.find_first_not_of(' ');
  // An empty or all-blank string has no first character to keep; substr with npos as its start
  // would throw.
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(' ');
  s = s.substr(a, b - a + 1);
  // "1.0000 K" keeps its blank before the letter; double blanks go.
  std::size_t pos;
  while ((pos = s.find("  ")) != std::string::npos) s.erase(pos, 1);
  return s;
}

// A value as ZENTA's tables show it, with its unit: "1.00000 KHz", "707.11 mV".
std::string eng_unit(double v, int style, const char* unit) {
  std::string s = suite::eng(v, style);
  // The prefix letter's column is blank for values without a prefix.
  if (!s.empty() && s.back() == ' ') s.pop_back();
  s = trimmed(s);
  // A last character from 'A' on in ASCII, lower case included but 'E' excepted, counts as a
  // prefix letter and the unit is joined to it: "707.11 m" becomes "707.11 mV". A number that ends
  // in a digit gets a blank instead: "1.00000" becomes "1.00000 Hz".
  if (!s.empty() && s.back() >= 'A' && s.back() != 'E') {
    // "1.00000 K" -> "1.00000 KHz"
    return s + unit;
  }
  return s + " " + unit;
}

std::string hz(double f) { return eng_unit(f, 6, "Hz"); }

std::string kind_text(const Response& r) {
  switch (r.kind) {
    case Kind::response: return "Frequency response";
    case Kind::impedance: return "Impedance";
    default:
      return "Spectrum response";
  }
}

// Words the sweep for the page's plan line. A single point at exactly 0 Hz gets its own wording,
// because a range from 0 Hz to 0 Hz would say nothing.
std::string sweep_text(const Response& r) {
  const std::size_t n = r.freq.size();
  if (n == 1 && r.freq[0] == 0.0) return "the dc point (0 Hz)";
  std::string s = std::to_string(n) + (n == 1 ? " point" : " points");
  // Must return before front() and back() are reached, which are undefined on an empty vector.
  if (n == 0) return s;
  if (r.kind == Kind::spectrum) return s + " from " + hz(r.freq.front()) + " to " + hz(r.freq.back());
  s += r.logarithmic ? ", logarithmic sweep " : ", sweep ";
  return s + hz(r.freq.front()) + " to " + hz(r.freq.back());
}

std::string volts(double v) { return eng_unit(v, 5, "V"); }

// The x axis follows the sweep, logarithmic or linear. The y axis starts out linear; callers that
// want a log scale or degrees set that on the returned panel.
Panel frequency_panel(const Response& r, const std::string& title, const std::string& unit) {
  Panel p;
  p.x = {"Frequency", "Hz", r.logarithmic, false};
  p.y = {title, unit, false, false};
  return p;
}

// The tolerance bands of the level (--worst, --mc) as dashed edges under the run's curve.
void add_bands(const Report& rep, Panel& panel);

// Copies x and y into the new curve, so the panel stays valid without the run it came from. Color
// and label are set here, while dashes, markers and stems are up to the caller.
Series series(std::string label, const std::vector<double>& x, const std::vector<double>& y, int color) {
  Series s;
  s.label = std::move(label);
  s.x = x;
  s.y = y;
  s.color = color;
  return s;
}

// Sweeps of this many points or fewer show a dot at each point: a line alone would hide
// where the points are.
constexpr std::size_t kSparsePoints = 30;

// The phase with its line broken where it wraps: a step of more than 180 degrees between
// two points is taken as a wrap, and the line runs to the edge (+-180) at the frequency
// where the continued phase would cross it, resuming from the opposite edge.
void add_bands(const Report& rep, Panel& panel) {
  const ToleranceBands& b = rep.bands;
  // The band edges belong to the first node's run and are drawn over its frequencies; the other
  // nodes get none.
  const std::vector<double>& f = rep.response.freq;
  auto edge = [&](const char* label, const std::vector<double>& y, int color) {
    // An edge without exactly one value for each frequency is left out, which covers a band that
    // was not filled.
    if (y.size() != f.size()) return;
    Series s = series(label, f, y, color);
    s.dashed = true;
    panel.series.push_back(s);
  };
  // Both kinds of band can appear in one panel, so they differ in color: green for the worst case,
  // purple for the Monte Carlo.
  if (b.worst) {
    edge("worst case, lowest", b.worst_low, kGreen);
    edge("worst case, highest", b.worst_high, kGreen);
  }
  if (b.mc) {
    edge("Monte Carlo, 1 %", b.mc_low, kPurple);
    edge("Monte Carlo, 99 %", b.mc_high, kPurple);
  }
}

// The samples' level at the point of --at as bars of the histogram's bins, with the
// nominal level and the mask's bounds there as upright dashed lines.
Panel histogram_panel(const Report& rep) {
  // Needs bands.at to be a valid index into the response's frequencies. report_page calls this
  // only with at >= 0, since the cast below would turn a negative value into a huge index.
  const ToleranceBands& b = rep.bands;
  const za::Histogram& h = b.histogram;
  const bool impedance = rep.response.kind == Kind::impedance;
  Panel p;
  p.x = {"Level at " + hz(rep.response.freq[static_cast<std::size_t>(b.at)]), impedance ? "Ohm" : "dB", false, false};
  p.y = {"Monte Carlo samples", "", false, false};
  Series bars = series("samples in each bin", {}, {}, kPurple);
  // The tallest bin's count, which becomes the height of the upright lines.
  std::size_t most = 0;
  // The bars' outline: up at the first edge, across each bin's top, down at the last.
  for (std::size_t j = 0; j < h.count.size(); ++j) {
    const double lo = za::bin_edge(h, j), hi = za::bin_edge(h, j + 1);
    const double n = static_cast<double>(h.count[j]);
    // Two bins holding 2 and 5 samples with edges e0, e1, e2 trace (e0,0) (e0,2) (e1,2) (e1,5)
    // (e2,5) (e2,0). A lone bin is both first and last, so it gets both upright sides.
    if (j == 0) bars.x.push_back(lo), bars.y.push_back(0.0);
    bars.x.insert(bars.x.end(), {lo, hi});
    bars.y.insert(bars.y.end(), {n, n});
    if (j + 1 == h.count.size()) bars.x.push_back(hi), bars.y.push_back(0.0);
    most = std::max(most, h.count[j]);
  }
  p.series.push_back(bars);
  auto upright = [&](const char* label, double x, int color) {
    // A level or mask bound that is NaN or infinite has no place on the axis and draws no line.
    if (!std::isfinite(x)) return;
    // At least 1 high, so the line keeps a length even when no bin holds a sample.
    Series s = series(label, {x, x}, {0.0, static_cast<double>(std::max<std::size_t>(most, 1))}, color);
    s.dashed = true;
    p.series.push_back(s);
  };
  upright("nominal", b.at_nominal, kBlue);
  upright("mask, db_min", b.at_mask_low, kRed);
  upright("mask, db_max", b.at_mask_high, kRed);
  return p;
}

// The Monte Carlo at the point of --at: its figures and the histogram's bins.
std::string histogram_html(const Report& rep) {
  // The bins are read from the same histogram with the same bin_edge calls as in histogram_panel,
  // so a table row and a bar always describe the same interval.
  const ToleranceBands& b = rep.bands;
  const za::Statistics& st = b.at_statistics;
  const std::string unit = rep.response.kind == Kind::impedance ? "Ohm" : "dB";
  std::string out = "<p class=\"meta\">" + std::to_string(b.samples) + " samples; nominal " +
                    zt::shortest_number(b.at_nominal) + " " + unit + ", mean " + zt::shortest_number(st.mean) + ", std " +
                    zt::shortest_number(st.std) + ", min " + zt::shortest_number(st.min) + ", 1 % " + zt::shortest_number(st.p01) +
                    ", 50 % " + zt::shortest_number(st.p50) + ", 99 % " + zt::shortest_number(st.p99) + ", max " + zt::shortest_number(st.max) +
                    "</p>\n";
  out += "<table class=\"histogram\">\n<thead><tr><th>from " + unit + "</th><th>to " + unit +
         "</th><th>samples</th></tr></thead>\n<tbody>\n";
  const za::Histogram& h = b.histogram;
  for (std::size_t j = 0; j < h.count.size(); ++j) {
    const double lo = za::bin_edge(h, j), hi = za::bin_edge(h, j + 1);
    out += "<tr><td>" + zt::shortest_number(lo) + "</td><td>" + zt::shortest_number(hi) + "</td><td>" + std::to_string(h.count[j]) +
           "</td></tr>\n";
  }
  return out + "</tbody>\n</table>\n";
}

// Copies the points one by one and, at a wrap, puts three extra ones in between: the edge reached,
// a NaN that breaks the line, and the opposite edge. The result can therefore hold more points
// than freq.
Series phase_series(std::string label, const std::vector<double>& freq, const std::vector<double>& deg, int color,
                    bool log_x) {
  Series s = series(std::move(label), {}, {}, color);
  for (std::size_t i = 0; i < freq.size() && i < deg.size(); ++i) {
    // From 170 at 100 Hz to -170 at 200 Hz the step is -340, so turn is 360 and the continued
    // value is 190. The edge 180 is crossed at t = (180 - 170) / (190 - 170) = 0.5. That is 150 Hz
    // on a linear axis and 141.4 Hz on a logarithmic one. Steps next to a NaN or infinite phase
    // are not examined.
    if (i > 0 && std::isfinite(deg[i]) && std::isfinite(deg[i - 1]) && std::fabs(deg[i] - deg[i - 1]) > 180.0) {
      const double a = deg[i - 1];
      const double turn = deg[i] < a ? 360.0 : -360.0;  // the continued value of deg[i] is deg[i] + turn
      const double edge = turn > 0.0 ? 180.0 : -180.0;
      // The clamp keeps the crossing between the two frequencies even when the earlier phase
      // already lies outside +-180.
      const double t = std::clamp((edge - a) / (deg[i] + turn - a), 0.0, 1.0);
      const double f0 = freq[i - 1], f1 = freq[i];
      // On a log axis the crossing is found by equal ratios, so that it lies on the straight line
      // as drawn. That needs both frequencies above 0; a sweep starting at 0 Hz falls back to
      // equal differences for its first step.
      const double f = log_x && f0 > 0.0 && f1 > 0.0 ? f0 * std::pow(f1 / f0, t) : f0 + (f1 - f0) * t;
      s.x.insert(s.x.end(), {f, NAN, f});
      s.y.insert(s.y.end(), {edge, NAN, -edge});
    }
    s.x.push_back(freq[i]);
    s.y.push_back(deg[i]);
  }
  return s;
}

// The run at each node, the first first.
std::vector<const Response*> runs_of(const Report& rep) {
  // The pointers refer into rep, so they hold only while rep lives and its other_nodes is not
  // resized.
  std::vector<const Response*> runs{&rep.response};
  for (const Response& r : rep.other_nodes) runs.push_back(&r);
  return runs;
}

// The label of a curve: as it is for one node, with the node in front for several.
std::string label_for(const Report& rep, const Response& r, const std::string& what) {
  // With several nodes "phase" becomes "node 3: phase", and an empty text leaves just "node 3".
  if (rep.other_nodes.empty()) return what;
  return "node " + std::to_string(r.node) + (what.empty() ? std::string() : ": " + what);
}

// Adds the panels of all nodes to the page, one curve per node in each. An impedance gets
// magnitude, phase and real/imaginary part; the other kinds get level and phase, and a frequency
// response of two points or more the group delay as well.
void response_panels(const Report& rep, Page& page) {
  const Response& r = rep.response;
  const std::vector<const Response*> runs = runs_of(rep);
  const bool several = runs.size() > 1;
  const bool spectrum = r.kind == Kind::spectrum;
  const bool sparse = r.freq.size() <= kSparsePoints;
  // One color a node when there are several; else one a quantity.
  auto color = [&](std::size_t i, int own) { return several ? static_cast<int>(i) : own; };
  if (r.kind == Kind::impedance) {
    Panel m = frequency_panel(r, "Impedance magnitude", "Ohm");
    Panel ph = frequency_panel(r, "Phase angle", "Deg");
    Panel rx = frequency_panel(r, "Real and imaginary part", "Ohm");
    ph.y.degrees = true;
    // Only magnitudes above 0 count towards lo, as a log axis cannot show 0. If there are none, lo
    // stays infinite and the axis remains linear unless log_z asks otherwise.
    double lo = INFINITY, hi = 0.0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const Response& n = *runs[i];
      for (double v : n.mag) {
        if (v > 0.0) lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      m.series.push_back(series(label_for(rep, n, "|Z|"), n.freq, n.mag, color(i, kBlue)));
      ph.series.push_back(phase_series(label_for(rep, n, "phase of Z"), n.freq, n.phase_deg, color(i, kRed), n.logarithmic));
      rx.series.push_back(series(label_for(rep, n, "R (real part)"), n.freq, n.real, color(i, kGreen)));
      rx.series.push_back(series(label_for(rep, n, "X (imaginary part)"), n.freq, n.imag, color(i, kPurple)));
      // R and X of one node share that node's color, so the dashes tell them apart.
      if (several) rx.series.back().dashed = true;
    }
    add_bands(rep, m);
    // The axis turns logarithmic on request or when the values span more than a factor of 100: 10
    // to 2000 Ohm is a ratio of 200 and goes log, 10 to 900 Ohm is 90 and stays linear. The test
    // covers all nodes, since they share the axis.
    m.y.log = rep.plot.log_z || (lo > 0.0 && hi / lo > 100.0);
    // Runs over every curve in the three panels, so on a sparse sweep the tolerance edges in the
    // magnitude panel get dots too.
    for (Panel* p : {&m, &ph, &rx}) {
      for (Series& se : p->series) se.markers = sparse;
      page.panels.push_back(*p);
    }
    return;
  }
  Panel level = frequency_panel(r, "Level", "dB");
  // The bands go in before the runs' curves. The settings below rely on series.back() being the
  // curve just added, so nothing may be pushed between a curve and its settings.
  add_bands(rep, level);
  Panel phase = frequency_panel(r, "Phase angle", "Deg");
  phase.y.degrees = true;
  Panel delay = frequency_panel(r, "Group delay", "Sec");
  delay.y.log = rep.plot.log_delay;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Response& n = *runs[i];
    level.series.push_back(series(label_for(rep, n, spectrum ? "level of each line" : several ? "" : "level (ref. " + volts(r.reference_voltage) + ")"),
                                  n.freq, n.db, color(i, kBlue)));
    phase.series.push_back(phase_series(label_for(rep, n, "phase"), n.freq, n.phase_deg, color(i, kRed), n.logarithmic));
    level.series.back().markers = sparse;
    phase.series.back().markers = sparse;
    // A spectrum has separate lines with nothing between them, so the points are not joined. One
    // node shows stems; several nodes show markers instead. This must follow the sparse setting
    // above, which it overrides.
    if (spectrum) {
      level.series.back().stems = !several;
      level.series.back().markers = several;
      level.series.back().line = false;
      level.series.back().stems_from_foot = true;
      phase.series.back().line = false;
      phase.series.back().markers = true;
    }
    // ZENTA's own delay is dashed with a marker at every point, whatever the number of points,
    // which sets it apart from the exact curve.
    Series zenta = series(label_for(rep, n, several ? "ZENTA" : "ZENTA (backward difference)"), n.freq, n.delay, color(i, kBlue));
    zenta.dashed = true;
    zenta.markers = true;
    delay.series.push_back(zenta);
    // The exact delay is optional; a run without it shows ZENTA's curve alone.
    if (!n.exact_delay.empty()) {
      delay.series.push_back(series(label_for(rep, n, several ? "exact" : "exact, -d(phase)/d(omega)"), n.freq, n.exact_delay, color(i, kRed)));
      delay.series.back().markers = sparse;
    }
  }
  page.panels.push_back(level);
  page.panels.push_back(phase);
  // A delay taken as a difference between points needs at least two of them. For a spectrum the
  // panel is built above but not added.
  if (r.kind == Kind::response && r.freq.size() >= 2) page.panels.push_back(delay);
}

}  // namespace

// Stands outside the unnamed namespace, so it has external linkage and other source files can call
// it.
void time_panel(const TimeSeries& t, Page& page) {
  Panel p;
  p.x = {"Time", "Sec", false, false};
  p.y = {t.envelope ? "Envelope" : "Amplitude", "V", false, false};
  p.series.push_back(series(t.envelope ? "envelope (ZENTA pre)" : "time response (ZENTA prt)", t.time, t.amplitude, kGreen));
  page.panels.push_back(p);
}

namespace {

// Draws the coefficients as a line spectrum and, below it, the waveform rebuilt over time with its
// envelope.
void waveform_panels(const Report& rep, Page& page) {
  const Waveform& w = rep.waveform;
  Panel spectrum;
  spectrum.x = {"Frequency", "Hz", false, false};
  spectrum.y = rep.plot.db ? Axis{"Line level", "dB re 1 V", false, false} : Axis{"Line magnitude", "V", false, false};
  Series lines;
  lines.label = rep.plot.db ? "coefficient level" : "coefficient magnitude";
  lines.stems = true;
  lines.stems_from_foot = rep.plot.db;
  lines.color = kBlue;
  double top = -INFINITY;
  for (int k = 1; k <= w.count; ++k) {
    // Coefficients are counted from 1 but stored from 0. The magnitude joins both parts: a = 3 and
    // b = 4 give 5.
    const double m = std::hypot(w.a[static_cast<std::size_t>(k - 1)], w.b[static_cast<std::size_t>(k - 1)]);
    // The first coefficient sits at w.low itself: with low 1000 Hz and spacing 50 Hz, the third is
    // at 1100 Hz.
    lines.x.push_back(w.low + (k - 1) * w.spacing);
    // A coefficient of 0 has no level in dB. It becomes NaN, so x and y keep equal lengths and the
    // line is simply not drawn.
    lines.y.push_back(rep.plot.db ? (m > 0.0 ? 20.0 * std::log10(m) : NAN) : m);
    // The order of the arguments matters: std::max returns its first one when the second is NaN,
    // so a zero coefficient leaves top as it was.
    top = std::max(top, lines.y.back());
  }
  // Lines more than kDbSpan below the strongest would only stretch the axis: left out.
  if (rep.plot.db)
    for (double& v : lines.y)
      if (v < top - kDbSpan) v = NAN;
  spectrum.series.push_back(lines);
  page.panels.push_back(spectrum);
  Panel time;
  time.x = {"Time", "Sec", false, false};
  time.y = {"Amplitude", "V", false, false};
  const Rebuilt& rb = rep.rebuilt;
  // With a carrier, the RF curve is drawn only if the time step resolves it; otherwise the
  // envelope stands alone and report_page adds a note that says so.
  if (w.carrier == 0.0 || rb.rf_resolved)
    time.series.push_back(series(w.carrier == 0.0 ? "waveform" : "RF waveform", rb.time, rb.value, kGreen));
  if (!rb.envelope.empty()) {
    time.series.push_back(series("envelope", rb.time, rb.envelope, kRed));
    // The lower envelope is the upper one mirrored about 0 V; it is dashed to show that it is
    // derived.
    std::vector<double> lower;
    for (double v : rb.envelope) lower.push_back(-v);
    Series below = series("envelope (lower)", rb.time, lower, kRed);
    below.dashed = true;
    time.series.push_back(below);
  }
  page.panels.push_back(time);
}

// Declared ahead because pole_zero_html uses it before its definition.
std::string td(const std::string& s);

// The s-plane with both axes in Hz (re/2pi, im/2pi): poles as x, zeros as o, and the
// f0 and Q of the dominant poles beside them.
Panel pole_zero_panel(const PoleZeroReport& pr) {
  Panel p;
  p.x = {"Real part", "Hz", false, false};
  p.y = {"Imaginary part", "Hz", false, false};
  p.origin = true;
  auto roots = [&](const char* label, const std::vector<za::Complex>& v, Mark mark, int color) {
    Series s = series(label, {}, {}, color);
    for (const za::Complex& r : v) {
      // Divides by the report's own two_pi rather than a fresh constant, so the map uses the same
      // conversion as the f0 values. A real part of -628.3185 rad/s lands at -100 Hz.
      s.x.push_back(r.real() / pr.two_pi);
      s.y.push_back(r.imag() / pr.two_pi);
    }
    s.line = false;
    s.mark = mark;
    // An empty list adds no curve, so a circuit without zeros has no entry for them.
    if (!v.empty()) p.series.push_back(s);
  };
  roots("poles", pr.pz.poles, Mark::cross, kRed);
  roots("zeros", pr.pz.zeros, Mark::ring, kBlue);
  // Only the poles picked by dominant_poles are labelled, and those are upper halves, so a
  // conjugate pair carries one label and not two.
  for (const za::Complex& r : dominant_poles(pr.pz)) {
    char q[32];
    std::snprintf(q, sizeof q, "%.4g", za::root_q(r));
    p.labels.push_back({r.real() / pr.two_pi, r.imag() / pr.two_pi, "f0 " + hz(za::root_f0(r, pr.two_pi)) + ", Q " + q});
  }
  return p;
}

// The roots as a table: rad/s as the CSV holds them, f0 and Q beside.
std::string pole_zero_html(const PoleZeroReport& pr) {
  const za::PoleZeros& pz = pr.pz;
  // Replaces a negative zero by a plain one: -0.0 == 0.0 holds, so the cell gets 0.0 and cannot
  // read "-0".
  auto cell = [](double v) { return "<td>" + xml_escape(zt::shortest_number(v == 0.0 ? 0.0 : v)) + "</td>"; };
  std::string out = "<p class=\"meta\">" + std::to_string(pz.poles.size()) + " poles, " + std::to_string(pz.zeros.size()) +
                    " zeros (and " + std::to_string(pz.infinite_poles) + " poles, " + std::to_string(pz.infinite_zeros) +
                    " zeros at infinity removed); worst relative residual of the rebuilt response ";
  char residual[32];
  std::snprintf(residual, sizeof residual, "%.2E", pr.residual);
  // The limit is written out as text here and not taken from kPzTrusted, so the two have to be
  // changed together.
  out += std::string(residual) + " over " + std::to_string(pr.compared) + " points (trusted up to 1.00E-06)</p>\n";
  out += "<table class=\"roots\">\n<thead><tr><th>Kind</th><th>Real (rad/s)</th><th>Imaginary (rad/s)</th>"
         "<th>f0</th><th>Q</th></tr></thead>\n<tbody>\n";
  // Both kinds of root share one row layout. A Q that is not finite is shown as "inf" and not
  // passed to the number formatting.
  auto row = [&](const char* kind, const za::Complex& r) {
    const double q = za::root_q(r);
    out += "<tr>" + td(kind) + cell(r.real()) + cell(r.imag()) + td(hz(za::root_f0(r, pr.two_pi))) +
           td(std::isfinite(q) ? zt::shortest_number(q) : std::string("inf")) + "</tr>\n";
  };
  for (const za::Complex& r : pz.poles) row("pole", r);
  for (const za::Complex& r : pz.zeros) row("zero", r);
  // The gain has a real and an imaginary part but no f0 or Q; the two empty cells keep the row at
  // five columns.
  out += "<tr>" + td("gain K") + cell(pz.gain.real()) + cell(pz.gain.imag()) + "<td></td><td></td></tr>\n";
  out += "</tbody>\n</table>\n";
  if (pz.cancelled.empty()) return out + "<p class=\"meta\">No pole cancelled a zero (tolerance 1E-06 relative).</p>\n";
  out += "<p class=\"meta\">Cancelled pairs (within 1E-06 relative), left out above:</p>\n<table class=\"cancelled\">\n"
         "<thead><tr><th>Pole re</th><th>Pole im</th><th>Zero re</th><th>Zero im</th></tr></thead>\n<tbody>\n";
  for (std::size_t k = 0; k < pz.cancelled.size(); ++k) {
    // Pole and zero of a cancelled pair share an index in two lists. If the list of zeros is
    // shorter, NaN fills the cells and the read stays within bounds.
    const za::Complex z = k < pz.cancelled_zero.size() ? pz.cancelled_zero[k] : za::Complex{NAN, NAN};
    out += "<tr>" + cell(pz.cancelled[k].real()) + cell(pz.cancelled[k].imag()) + cell(z.real()) + cell(z.imag()) + "</tr>\n";
  }
  return out + "</tbody>\n</table>\n";
}

// Escapes its text, so names and values from a circuit cannot break the markup. Callers must pass
// plain text; text already escaped would be escaped twice.
std::string td(const std::string& s) { return "<td>" + xml_escape(s) + "</td>"; }

// Picks one of three layouts: a waveform's coefficients, an impedance, or a response or spectrum,
// the last with an optional second table over time. The waveform is tested first because
// rep.response is not read for it.
std::string values_table(const Report& rep) {
  std::string out = "<table class=\"values\">\n<thead><tr>";
  // Closes the heading row and opens the body, so it must be called exactly once after each
  // opening of a table and before its first row.
  auto head = [&](std::initializer_list<const char*> names) {
    for (const char* n : names) out += std::string("<th>") + n + "</th>";
    out += "</tr></thead>\n<tbody>\n";
  };
  if (rep.has_waveform) {
    const Waveform& w = rep.waveform;
    head({"#", "Frequency", "A", "B", "Magnitude", "Phase"});
    for (int k = 1; k <= w.count; ++k) {
      const double a = w.a[static_cast<std::size_t>(k - 1)], b = w.b[static_cast<std::size_t>(k - 1)];
      // A magnitude of 0 is given the phase 0 directly, because atan2 of signed zeros can also
      // return 180 degrees. For a = 0 and b = 1 the phase is 90 degrees.
      const double m = std::hypot(a, b);
      out += "<tr>" + td(std::to_string(k)) + td(hz(w.low + (k - 1) * w.spacing)) + td(volts(a)) + td(volts(b)) +
             td(volts(m)) + td(two_decimals(m != 0.0 ? std::atan2(b, a) * kDegrees : 0.0) + " Deg") + "</tr>\n";
    }
    return out + "</tbody>\n</table>\n";
  }
  const Response& r = rep.response;
  if (r.kind == Kind::impedance) {
    head({"Frequency", "Magnitude", "Phase Angle", "Z Real", "Z Imaginary"});
    for (std::size_t i = 0; i < r.freq.size(); ++i)
      out += "<tr>" + td(hz(r.freq[i])) + td(eng_unit(r.mag[i], 4, "Ohm")) + td(two_decimals(r.phase_deg[i]) + " Deg") +
             td(eng_unit(r.real[i], 4, "Ohm")) + td(eng_unit(r.imag[i], 4, "Ohm")) + "</tr>\n";
    return out + "</tbody>\n</table>\n";
  }
  const bool delays = r.kind == Kind::response;
  // Decides the column for the whole table. A single point without a finite exact delay still gets
  // a cell, filled with "-".
  const bool exact = delays && !r.exact_delay.empty();
  // These headings and the cells written per row depend on the same two flags; a new column has to
  // be added in both places.
  if (exact) head({"Frequency", "Output", "db", "Phase Angle", "Group Delay (ZENTA)", "Group Delay (exact)"});
  else if (delays) head({"Frequency", "Output", "db", "Phase Angle", "Group Delay"});
  else head({"Frequency", "Output", "db", "Phase Angle"});
  // Cutting off gives -3.01 for -3.019 dB, where rounding would give -3.02. The rows index mag,
  // db, phase_deg and delay by the frequency's index, so those lists must be at least as long as
  // freq.
  for (std::size_t i = 0; i < r.freq.size(); ++i) {
    // dB as the table prints it: truncated towards zero to hundredths.
    out += "<tr>" + td(hz(r.freq[i])) + td(volts(r.mag[i])) + td(std::isfinite(r.db[i]) ? two_decimals(std::trunc(r.db[i] * 100.0) / 100.0) + " db" : std::string("-")) +
           td(two_decimals(r.phase_deg[i]) + " Deg");
    // The first row's delay stays blank: it is a difference to the previous point, and there is
    // none.
    if (delays) out += td(i == 0 ? std::string() : eng_unit(r.delay[i], 5, "Sec"));
    if (exact) out += td(std::isfinite(r.exact_delay[i]) ? eng_unit(r.exact_delay[i], 5, "Sec") : std::string("-"));
    out += "</tr>\n";
  }
  // Ends the values table and starts a second one, which the shared return at the bottom closes.
  if (rep.has_time) {
    out += "</tbody>\n</table>\n<h2>" + std::string(rep.time.envelope ? "Envelope" : "Time response") +
           "</h2>\n<table class=\"values\">\n<thead><tr>";
    head({"Time", "Amplitude"});
    for (std::size_t i = 0; i < rep.time.time.size(); ++i)
      out += "<tr>" + td(eng_unit(rep.time.time[i], 6, "Sec")) + td(volts(rep.time.amplitude[i])) + "</tr>\n";
  }
  return out + "</tbody>\n</table>\n";
}

// An open branch is marked twice: by the word in its last cell and by the row class "open", which
// the style sheet in report_html grays and strikes through.
std::string branch_table(const CircuitInfo& c) {
  std::string out = "<table class=\"branches\">\n<thead><tr><th>Br#</th><th>Name</th><th>Type</th><th>Nodes</th>"
                    "<th>Values</th><th>State</th></tr></thead>\n<tbody>\n";
  for (const BranchLine& b : c.branches)
    out += "<tr" + std::string(b.open ? " class=\"open\"" : "") + ">" + td(std::to_string(b.number)) + td(b.name) +
           td(b.type) + td(b.nodes) + td(b.values) + td(b.open ? "open" : "closed") + "</tr>\n";
  return out + "</tbody>\n</table>\n";
}

}  // namespace

// Rewrites a negative value at 0 Hz as a positive magnitude with a phase of 180 degrees: -2 V
// becomes 2 V at 180 degrees. Points at other frequencies and impedances are untouched, and a
// second call changes nothing because the magnitude is then positive.
void show_sign_at_dc(Response& r) {
  if (r.kind == Kind::impedance) return;
  for (std::size_t i = 0; i < r.freq.size() && i < r.mag.size() && i < r.phase_deg.size(); ++i) {
    // Written as !(mag < 0) so that a NaN magnitude is skipped as well.
    if (r.freq[i] != 0.0 || !(r.mag[i] < 0.0)) continue;
    r.mag[i] = -r.mag[i];
    r.phase_deg[i] = 180.0;
    // The phase in radians is kept in step with the degrees where the run holds one for this
    // point.
    if (i < r.phase.size()) r.phase[i] = 3.141592653589793;
  }
}

// Turns wrapped phases into one continuous curve, in place. For 170, -170, -150 the first step is
// -340, which rounds to -1 turn, so turns becomes 360 and the second value 190; the third becomes
// 210. Steps end up within +-180, so phase_series then finds no wrap to break at.
void unwrap_phase(Response& r) {
  double turns = 0.0;
  for (std::size_t i = 1; i < r.phase_deg.size(); ++i) {
    const double step = r.phase_deg[i] + turns - r.phase_deg[i - 1];
    // A NaN or infinite phase leaves its own point and the next one unchanged, since both steps
    // involve it; turns keeps its value meanwhile.
    if (!std::isfinite(step)) continue;
    turns -= 360.0 * std::round(step / 360.0);
    r.phase_deg[i] += turns;
  }
}

std::string inaccurate_caution(const Response& r) {
  return "ill-conditioned equations: at " + std::to_string(r.inaccurate_points) + " of " +
         std::to_string(r.freq.size()) + " points no solve could vouch for the digits";
}

// Builds the title, the text lines, the panels and the notes that the SVG and the HTML page share,
// so both show the same plots. The panels appear in the order in which they are added here.
Page report_page(const Report& rep) {
  Page page;
  // A waveform report is complete within this branch and returns before the response is looked at.
  if (rep.has_waveform) {
    const Waveform& w = rep.waveform;
    page.title = "Waveform " + w.name;
    if (!w.remark.empty()) page.lines.push_back("Remark: " + w.remark);
    std::string plan = std::to_string(w.count) + " coefficients, line spacing " + hz(w.spacing) + " (period " +
                       eng_unit(1.0 / w.spacing, 5, "Sec") + ")";
    plan += w.carrier == 0.0 ? ", video waveform" : ", AM on a carrier of " + hz(w.carrier);
    page.lines.push_back(plan);
    waveform_panels(rep, page);
    if (w.carrier != 0.0 && !rep.rebuilt.rf_resolved)
      page.notes = {"The time step does not resolve the carrier: only the envelope is drawn (a finer --tim step shows the RF)."};
    return page;
  }
  const Response& r = rep.response;
  std::string nodes = std::to_string(r.node);
  for (const Response& n : rep.other_nodes) nodes += ", " + std::to_string(n.node);
  page.title = "Circuit " + (r.circuit_name.empty() ? std::string("(no name)") : r.circuit_name) + " - " + kind_text(r) +
               (rep.other_nodes.empty() ? " at node " : " at nodes ") + nodes;
  page.lines.push_back("Remarks: " + (r.remarks.empty() ? std::string("(none)") : r.remarks));
  std::string plan = sweep_text(r);
  if (r.stored_kind == zenta::kTimeResponse) plan += " (saved from a time response)";
  if (r.stored_kind == zenta::kEnvelopeResponse) plan += " (saved from an envelope)";
  if (r.kind != Kind::impedance) plan += ", zero-dB reference " + volts(r.reference_voltage);
  page.lines.push_back(plan);
  response_panels(rep, page);
  if (rep.sensitivity.present) page.panels.push_back(sensitivity_panel(rep.sensitivity));
  // A negative index means no point was chosen for the histogram. report_html tests the same
  // condition before its own Monte Carlo section.
  if (rep.bands.mc && rep.bands.at >= 0) page.panels.push_back(histogram_panel(rep));
  if (rep.has_time) time_panel(rep.time, page);
  if (rep.pole_zeros.present) page.panels.push_back(pole_zero_panel(rep.pole_zeros));
  // The same condition under which response_panels adds the delay panel, so these notes appear
  // only beside the curves they explain; keep the two in step.
  if (r.kind == Kind::response && r.freq.size() >= 2)
    page.notes = {"ZENTA's group delay: the phase step to the previous point over that frequency step.",
                  "Exact group delay: -d(phase)/d(omega) at the point itself, from the derivative of the nodal equations."};
  return page;
}

std::string report_svg(const Report& report) { return render_svg(report_page(report), true); }

// Assembles the whole page in one string: heading, branch list, cautions, plots, the optional
// sections and the table of values. Each optional section is tested by its own flag or index, so a
// report without it leaves no empty heading.
std::string report_html(const Report& rep) {
  const Page page = report_page(rep);
  std::string out = "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
                    "<meta charset=\"utf-8\"/>\n<title>" + xml_escape(page.title) + "</title>\n";
  // In print, A4's 297 mm less two margins of 12 mm leaves 273 mm; a figure of 250 mm leaves 23 mm
  // for its heading. The class names here must match those written by the table functions.
  out += "<style>\n"
         "body{font-family:'DejaVu Sans',Verdana,Arial,sans-serif;color:#111;background:#f4f4f1;margin:0;padding:24px}\n"
         "main{max-width:860px;margin:0 auto;background:#fff;padding:24px 32px;box-shadow:0 1px 4px rgba(0,0,0,.15)}\n"
         "h1{font-size:22px;margin:0 0 6px}h2{font-size:17px;margin:28px 0 8px;border-bottom:1px solid #ccc}\n"
         "p.meta{margin:2px 0;color:#333}\n"
         "figure{margin:16px 0}figure svg{width:100%;height:auto;border:1px solid #ddd}\n"
         "table{border-collapse:collapse;font-size:13px;margin:8px 0}\n"
         "th,td{border:1px solid #ccc;padding:3px 8px;text-align:right;white-space:nowrap}\n"
         "th{background:#eceff4}tbody tr:nth-child(even){background:#fafafa}\n"
         "table.branches td{text-align:left;white-space:normal}tr.open td{color:#999;text-decoration:line-through}\n"
         "ul.cautions{color:#8a4b00}\n"
         // On paper: no screen background or shadow, each figure whole on one page (the
         // page's height less its margins and the heading kept with it), headings kept
         // with what follows them, table rows whole and the table's head on every page.
         "@media print{\n"
         "@page{size:A4;margin:12mm}\n"
         "body{background:#fff;padding:0}\n"
         "main{max-width:none;box-shadow:none;padding:0}\n"
         "figure{break-inside:avoid;page-break-inside:avoid;margin:0}\n"
         "figure svg{width:auto;max-width:100%;height:250mm;border:none}\n"
         "h1,h2{break-after:avoid;page-break-after:avoid}\n"
         "tr{break-inside:avoid;page-break-inside:avoid}thead{display:table-header-group}\n"
         "th,tbody tr:nth-child(even){background:none}\n"
         "}\n"
         "</style>\n</head>\n<body>\n<main>\n";
  // The title and the lines can carry names and remarks taken from the circuit, so they are
  // escaped before they enter the markup.
  out += "<h1>" + xml_escape(page.title) + "</h1>\n";
  for (const std::string& line : page.lines) out += "<p class=\"meta\">" + xml_escape(line) + "</p>\n";
  if (rep.has_circuit) {
    out += "<h2>Circuit " + xml_escape(rep.circuit.name) + ": branch list</h2>\n" + branch_table(rep.circuit);
    if (!rep.circuit.cautions.empty()) {
      out += "<ul class=\"cautions\">\n";
      for (const std::string& c : rep.circuit.cautions) out += "<li>" + xml_escape(c) + "</li>\n";
      out += "</ul>\n";
    }
  }
  // This caution goes in without escaping, which works because inaccurate_caution returns fixed
  // words and numbers only; added markup characters would need xml_escape.
  if (rep.has_response && rep.response.inaccurate_points > 0) {
    out += "<ul class=\"cautions\">\n<li>" + inaccurate_caution(rep.response) + "</li>\n</ul>\n";
  }
  out += "<h2>Plots</h2>\n<figure>\n" + render_svg(page, false) + "</figure>\n";
  // The index is checked before it is used on the frequency list. A negative one drops only this
  // section, while the sensitivity panel still appears among the plots.
  if (rep.sensitivity.present && rep.sensitivity.at >= 0)
    out += "<h2>Sensitivities at " + xml_escape(zt::shortest_number(rep.sensitivity.freq[static_cast<std::size_t>(rep.sensitivity.at)])) +
           " Hz</h2>\n" + ranked_html(rep.sensitivity);
  if (rep.bands.mc && rep.bands.at >= 0)
    out += "<h2>Monte Carlo at " + xml_escape(zt::shortest_number(rep.response.freq[static_cast<std::size_t>(rep.bands.at)])) +
           " Hz</h2>\n" + histogram_html(rep);
  if (rep.pole_zeros.present) out += "<h2>Poles and zeros</h2>\n" + pole_zero_html(rep.pole_zeros);
  // The verdicts do not depend on a chosen point, so they show even when the histogram section is
  // left out.
  if (!rep.bands.verdicts.empty()) {
    out += "<h2>Yield and mask</h2>\n";
    for (const std::string& line : rep.bands.verdicts) out += "<p class=\"meta\">" + xml_escape(line) + "</p>\n";
  }
  out += "<h2>Table of values</h2>\n" + values_table(rep);
  out += "<p class=\"meta\">Written by zentaplot from the ZENTA suite's own network code.</p>\n";
  out += "</main>\n</body>\n</html>\n";
  return out;
}

}  // namespace zp
