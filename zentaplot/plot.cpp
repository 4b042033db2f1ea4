// The SVG page: title block, stacked panels with their grids, ticks, curves and legends.
#include "zentaplot/plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "zentaplot/suite.h"

namespace zp {

// Turns a Page into the text of an SVG image. render_svg writes the title, the subtitle lines and
// the notes, and shares the height between them equally among the panels. For each panel, panel
// builds one Scale per axis from the tick functions, lets place_legend find room for the legend,
// which may lengthen the value axis, and only then draws grid, curves, labels, frame and legend
// with those same scales. The drawing helpers append to one string, so the order of calls is the
// painting order. Whether a point is usable or dotted is decided in one place, for drawing and
// legend placement alike.
std::string two_decimals(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s(buf);
  if (s == "-0.00") s = "0.00";
  return s;
}

// Works on single bytes, so UTF-8 sequences pass through unchanged. An apostrophe is left alone,
// so attributes holding the result must use double quotes. Escape a text once only: a second pass
// would turn "&lt;" into "&amp;lt;".
std::string xml_escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c; break;
    }
  }
  return out;
}

namespace {

// A series' color is cast to an unsigned type and taken modulo the palette size, so an index past
// the end wraps around: 6 gives the first colour again.
constexpr std::array<const char*, 6> kPalette{"#1f4e9c", "#c0392b", "#2e7d32", "#7b1fa2", "#d35400", "#00838f"};
constexpr double kLeft = 92.0, kRight = 30.0;

std::string axis_title(const Axis& a) { return a.unit.empty() ? a.title : a.title + " [" + a.unit + "]"; }

// The range of a panel's data on one axis.
bool extent(const Panel& p, bool x, bool positive_only, double& lo, double& hi) {
  // The range starts inverted, so lo <= hi at the end tells whether any value was taken. On a
  // false return the infinities stay in lo and hi, and the caller has to replace them.
  lo = INFINITY;
  hi = -INFINITY;
  for (const Series& s : p.series) {
    const std::vector<double>& v = x ? s.x : s.y;
    for (std::size_t i = 0; i < v.size() && i < s.x.size() && i < s.y.size(); ++i) {
      // A point lacking a finite value in either coordinate is not drawn, so it must not widen
      // either axis, even by its good coordinate.
      if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) continue;
      if (positive_only && !(v[i] > 0.0)) continue;
      lo = std::min(lo, v[i]);
      hi = std::max(hi, v[i]);
    }
    // Stems that rise from 0 need 0 on the value axis, or their length would not show the value.
    // Stems from the foot and log axes are left out.
    if (s.stems && !s.stems_from_foot && !x && !p.y.log) {
      lo = std::min(lo, 0.0);
      hi = std::max(hi, 0.0);
    }
  }
  // The lo <= hi test keeps an empty panel empty: without it the infinities would become the range
  // 0 to 0 and look like data.
  if (p.origin && lo <= hi) {
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
  }
  return lo <= hi;
}

struct Scale {
  Ticks ticks;
  bool log = false;
  double from = 0.0, to = 1.0;  // pixel positions of ticks.lo and ticks.hi
  // Maps a value linearly, or by its logarithm, between the two pixel ends. The value axis has its
  // from at the bottom, which is the larger number: with ticks 0 to 10, from 700 and to 100, the
  // value 2.5 lands at 550. Nothing is clamped, so values beyond the ticks fall outside the frame,
  // and a log scale needs v above 0.
  double at(double v) const {
    if (log) return from + (std::log10(v) - std::log10(ticks.lo)) / (std::log10(ticks.hi) - std::log10(ticks.lo)) * (to - from);
    return from + (v - ticks.lo) / (ticks.hi - ticks.lo) * (to - from);
  }
};

Scale make_scale(const Panel& p, bool x, double from, double to) {
  const Axis& a = x ? p.x : p.y;
  Scale s;
  s.from = from;
  s.to = to;
  double lo = 0.0, hi = 1.0;
  // A log axis without a single positive value falls through to the linear branch with s.log still
  // false. Later code must therefore ask the Scale, not the Axis, whether the axis is logarithmic.
  if (a.log && extent(p, x, true, lo, hi)) {
    s.log = true;
    s.ticks = log_ticks(lo, hi);
  } else {
    // A failed extent has overwritten the defaults with infinities, so they are set again here.
    if (!extent(p, x, false, lo, hi)) lo = 0.0, hi = 1.0;
    // The one point of a dc run: frequencies (and times) are not negative.
    if (x && lo == 0.0 && hi == 0.0) hi = 1.0;
    s.ticks = linear_ticks(lo, hi, a.degrees);
    // A curve along the top of a value axis (0 dB) would run under the frame: a step more;
    // at the foot too, but for quantities that fall to 0 (a delay), which rest on it.
    if (!x && !a.degrees && !s.ticks.major.empty()) {
      // Data within 1% of an end counts as lying on it. For -60 to 0 the ticks run from -60 to 0
      // in steps of 10 and room is 0.6, so both ends move and the axis becomes -70 to 10. Data
      // from 0 to 60 gives 0 to 70, as a foot at 0 stays. The new end also goes into major, which
      // keeps it labelled.
      const double room = 0.01 * (s.ticks.hi - s.ticks.lo);
      if (s.ticks.hi - hi < room) {
        s.ticks.hi += s.ticks.step;
        s.ticks.major.push_back(s.ticks.hi);
      }
      if (lo - s.ticks.lo < room && s.ticks.lo != 0.0) {
        s.ticks.lo -= s.ticks.step;
        s.ticks.major.insert(s.ticks.major.begin(), s.ticks.lo);
      }
    }
  }
  return s;
}

// Where a stem starts: the axis foot, or 0 when 0 is on the axis.
double stem_base(const Series& s, const Scale& ys, double foot) {
  // When 0 is off the axis, the clamp puts the base at the nearer end of it. The min and max are
  // needed because from is greater than to on a value axis.
  return ys.log || s.stems_from_foot ? foot : std::clamp(ys.at(0.0), std::min(ys.from, ys.to), std::max(ys.from, ys.to));
}

// The shared test for what can be drawn: curve, covered and usable_count go through it, so the
// legend is placed against the points that really appear. The index must be below the size of both
// x and y.
bool usable_point(const Series& s, std::size_t i, const Scale& xs, const Scale& ys) {
  return std::isfinite(s.x[i]) && std::isfinite(s.y[i]) && (!xs.log || s.x[i] > 0.0) && (!ys.log || s.y[i] > 0.0);
}

std::size_t usable_count(const Series& s, const Scale& xs, const Scale& ys) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < std::min(s.x.size(), s.y.size()); ++i) n += usable_point(s, i, xs, ys) ? 1 : 0;
  return n;
}

// Dots where a line alone would not show the points: markers asked for, or a lone point.
bool dotted(const Series& s, const Scale& xs, const Scale& ys) {
  // The lone point is counted after the unusable ones are dropped: a series of 100 values with one
  // finite pair still gets its dot, since a polyline of one point shows nothing.
  return !s.stems && (s.markers || !s.line || usable_count(s, xs, ys) == 1);
}

// A pole's x or a zero's o, 4.5 units from its centre.
std::string glyph(Mark mark, const std::string& label, double x, double y, const std::string& color) {
  // The label goes into the attribute as it is, so the caller must have escaped it already.
  constexpr double r = 4.5;
  if (mark == Mark::ring)
    return "<circle class=\"zero\" data-label=\"" + label + "\" cx=\"" + two_decimals(x) + "\" cy=\"" + two_decimals(y) +
           "\" r=\"" + two_decimals(r) + "\" fill=\"none\" stroke=\"" + color + "\" stroke-width=\"1.6\"/>\n";
  return "<path class=\"pole\" data-label=\"" + label + "\" data-x=\"" + two_decimals(x) + "\" data-y=\"" + two_decimals(y) +
         "\" d=\"M" + two_decimals(x - r) + " " + two_decimals(y - r) + " L" + two_decimals(x + r) + " " + two_decimals(y + r) +
         " M" + two_decimals(x - r) + " " + two_decimals(y + r) + " L" + two_decimals(x + r) + " " + two_decimals(y - r) +
         "\" stroke=\"" + color + "\" stroke-width=\"1.6\" fill=\"none\"/>\n";
}

void curve(std::string& out, const Series& s, const Scale& xs, const Scale& ys, double foot) {
  const std::string color = kPalette[static_cast<std::size_t>(s.color) % kPalette.size()];
  const std::string stroke = " stroke=\"" + color + "\" stroke-width=\"1.8\" fill=\"none\"" +
                             (s.dashed ? std::string(" stroke-dasharray=\"6 4\"") : std::string());
  const std::size_t n = std::min(s.x.size(), s.y.size());
  auto usable = [&](std::size_t i) { return usable_point(s, i, xs, ys); };
  if (s.stems) {
    std::string d;
    for (std::size_t i = 0; i < n; ++i) {
      if (!usable(i)) continue;
      const double base = stem_base(s, ys, foot);
      // All stems of a series share one path, each as its own subpath: move to the base, then a
      // vertical line to the value.
      d += (d.empty() ? "M" : " M") + two_decimals(xs.at(s.x[i])) + " " + two_decimals(base) + " V" + two_decimals(ys.at(s.y[i]));
    }
    if (!d.empty()) out += "<path class=\"stems\" data-label=\"" + xml_escape(s.label) + "\" d=\"" + d + "\"" + stroke + "/>\n";
    return;
  }
  std::string points;
  // Ends the current run of points. A series without a line writes nothing here, but its points
  // are still cleared.
  auto flush = [&]() {
    if (!points.empty() && s.line)
      out += "<polyline class=\"curve\" data-label=\"" + xml_escape(s.label) + "\" points=\"" + points + "\"" + stroke +
             " stroke-linejoin=\"round\"/>\n";
    points.clear();
  };
  for (std::size_t i = 0; i < n; ++i) {
    // An unusable point splits the curve instead of being bridged: y values 1, 2, NaN, 3, 4 give
    // two polylines. The flush after the loop writes the last run.
    if (!usable(i)) {
      flush();
      continue;
    }
    points += (points.empty() ? "" : " ") + two_decimals(xs.at(s.x[i])) + "," + two_decimals(ys.at(s.y[i]));
  }
  flush();
  if (dotted(s, xs, ys) && s.mark != Mark::dot) {
    for (std::size_t i = 0; i < n; ++i)
      if (usable(i)) out += glyph(s.mark, xml_escape(s.label), xs.at(s.x[i]), ys.at(s.y[i]), color);
    return;
  }
  if (dotted(s, xs, ys)) {
    for (std::size_t i = 0; i < n; ++i)
      if (usable(i))
        out += "<circle class=\"marker\" data-label=\"" + xml_escape(s.label) + "\" cx=\"" + two_decimals(xs.at(s.x[i])) + "\" cy=\"" + two_decimals(ys.at(s.y[i])) + "\" r=\"2.2\" fill=\"" +
               color + "\"/>\n";
  }
}

// The plotting area of a panel on the page.
struct Frame {
  // In page units, where y grows downwards, so top is less than bottom.
  double left, right, top, bottom;
};

// The step that the labels must tell apart: the linear step, else the closest two ticks.
double label_step(const Ticks& t) {
  // Log axes carry step 0, apart from those that fell back to linear steps, and are measured here
  // from their ticks: 1, 2, 5, 10 give 1. A single tick has no neighbour, so its own value serves
  // as the step.
  if (t.step > 0.0) return t.step;
  double step = INFINITY;
  for (std::size_t i = 1; i < t.major.size(); ++i) step = std::min(step, t.major[i] - t.major[i - 1]);
  return std::isfinite(step) ? step : (t.major.empty() ? 1.0 : t.major[0]);
}

// The grid, minor lines first, then the labelled ones; the ticks and their labels.
void grid_and_ticks(std::string& out, const Scale& xs, const Scale& ys, const Frame& f) {
  auto grid_line = [&out](const char* cls, double x1, double y1, double x2, double y2) {
    out += std::string("<line class=\"") + cls + "\" x1=\"" + two_decimals(x1) + "\" y1=\"" + two_decimals(y1) + "\" x2=\"" +
           two_decimals(x2) + "\" y2=\"" + two_decimals(y2) + "\"/>\n";
  };
  for (double v : xs.ticks.minor) grid_line("grid minor", xs.at(v), f.top, xs.at(v), f.bottom);
  for (double v : ys.ticks.minor) grid_line("grid minor", f.left, ys.at(v), f.right, ys.at(v));
  for (double v : xs.ticks.major) grid_line("grid", xs.at(v), f.top, xs.at(v), f.bottom);
  for (double v : ys.ticks.major) grid_line("grid", f.left, ys.at(v), f.right, ys.at(v));
  const double xstep = label_step(xs.ticks);
  const int xpower = axis_prefix_power(xs.ticks), ypower = axis_prefix_power(ys.ticks);
  auto label = [](double v, double step, int power) {
    // A decade label is its own step, so it needs no decimals: 1000 with the prefix K is scaled to
    // 1 and reads "1K". On other axes the common step and power make the labels agree with each
    // other.
    return power == kOwnPrefix ? tick_label(v, v) : tick_label(v, step, power);
  };
  for (double v : xs.ticks.major) {
    out += "<line class=\"tick\" x1=\"" + two_decimals(xs.at(v)) + "\" y1=\"" + two_decimals(f.bottom) + "\" x2=\"" +
           two_decimals(xs.at(v)) + "\" y2=\"" + two_decimals(f.bottom + 5) + "\"/>\n";
    out += "<text class=\"xtick\" x=\"" + two_decimals(xs.at(v)) + "\" y=\"" + two_decimals(f.bottom + 18) +
           "\" text-anchor=\"middle\">" + xml_escape(label(v, xstep, xpower)) + "</text>\n";
  }
  for (double v : ys.ticks.major) {
    out += "<line class=\"tick\" x1=\"" + two_decimals(f.left - 5) + "\" y1=\"" + two_decimals(ys.at(v)) + "\" x2=\"" +
           two_decimals(f.left) + "\" y2=\"" + two_decimals(ys.at(v)) + "\"/>\n";
    out += "<text class=\"ytick\" x=\"" + two_decimals(f.left - 8) + "\" y=\"" + two_decimals(ys.at(v) + 4) +
           "\" text-anchor=\"end\">" + xml_escape(label(v, label_step(ys.ticks), ypower)) + "</text>\n";
  }
}

void axis_titles(std::string& out, const Panel& p, const Frame& f) {
  out += "<text class=\"xtitle\" x=\"" + two_decimals((f.left + f.right) / 2) + "\" y=\"" + two_decimals(f.bottom + 36) +
         "\" text-anchor=\"middle\">" + xml_escape(axis_title(p.x)) + "</text>\n";
  // The value title is turned about its own anchor point, so it stays centred on the middle of the
  // frame.
  const double ymid = (f.top + f.bottom) / 2;
  out += "<text class=\"ytitle\" x=\"22\" y=\"" + two_decimals(ymid) + "\" text-anchor=\"middle\" transform=\"rotate(-90 22 " +
         two_decimals(ymid) + ")\">" + xml_escape(axis_title(p.y)) + "</text>\n";
}

// A box on the page: the legend, with its margin.
struct Box {
  double left, top, right, bottom;
  bool holds(double x, double y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Whether the segment from (x1, y1) to (x2, y2) meets the box (clipped as Liang and Barsky do).
bool crosses(const Box& b, double x1, double y1, double x2, double y2) {
  // t0 to t1 is the part of the segment not yet cut away by the edges, as fractions of its length.
  // A negative p enters past an edge, a positive one leaves. For a box from 0 to 10 both ways and
  // a segment from (-10, 5) to (20, 5), the left edge raises t0 to 1/3 and the right edge lowers
  // t1 to 2/3, so it crosses.
  double t0 = 0.0, t1 = 1.0;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - b.left, b.right - x1, y1 - b.top, b.bottom - y1};
  for (int k = 0; k < 4; ++k) {
    // The segment runs parallel to this edge, as a stem does to the left and right ones: dividing
    // would fail, and only its side of the edge matters. A segment of no length becomes a plain
    // test of the point.
    if (p[k] == 0.0) {
      if (q[k] < 0.0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0.0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

// How many of the panel's points, the lines between them and the stems a box would hide.
std::size_t covered(const Panel& p, const Scale& xs, const Scale& ys, double foot, const Box& b) {
  std::size_t hidden = 0;
  for (const Series& se : p.series) {
    const std::size_t n = std::min(se.x.size(), se.y.size());
    const bool dots = dotted(se, xs, ys);
    // NaN in px_prev means there is no previous point to join. It is set again at each gap, so no
    // line is counted where curve draws none.
    double px_prev = NAN, py_prev = NAN;
    for (std::size_t i = 0; i < n; ++i) {
      if (!usable_point(se, i, xs, ys)) {
        px_prev = NAN;
        continue;
      }
      const double px = xs.at(se.x[i]), py = ys.at(se.y[i]);
      // One point adds at most 1: as a stem, as a dot inside the box, or as the line leading to it
      // from the previous point.
      if (se.stems) hidden += crosses(b, px, stem_base(se, ys, foot), px, py) ? 1 : 0;
      else if (dots && b.holds(px, py)) ++hidden;
      else if (se.line && std::isfinite(px_prev) && crosses(b, px_prev, py_prev, px, py)) ++hidden;
      px_prev = px;
      py_prev = py;
    }
  }
  return hidden;
}

// The legend's size for the panel's labels.
double legend_width(const Panel& p) {
  std::size_t widest = 0;
  for (const Series& s : p.series) widest = std::max(widest, s.label.size());
  // The 50 covers the sample and the margins, and 7.3 is allowed per byte: a longest label of 10
  // bytes gives 123. Bytes are counted, not characters, so a label with multi-byte characters gets
  // a wider box.
  return 50.0 + 7.3 * static_cast<double>(widest);
}
// Must agree with the rows in legend, which have baselines at 14 and then every 17: three series
// give a height of 59 with the last baseline at 48.
double legend_height(const Panel& p) { return 8.0 + 17.0 * static_cast<double>(p.series.size()); }

// The value axis with `k` more steps (linear) or half decades (log) above or below the
// data, to make room for the legend.
Ticks widened(const Ticks& t, bool log, int k, bool above) {
  if (k == 0) return t;
  // A log axis gets its ticks worked out afresh, since a longer range may call for another kind of
  // label; k = 2 extends it tenfold. A linear axis keeps its ticks and adds to them: a top of 10
  // with step 2 and k = 3 becomes 16.
  if (log) {
    const double f = std::pow(10.0, 0.5 * k);
    Ticks w = log_ticks(above ? t.lo : t.lo / f, above ? t.hi * f : t.hi);
    return w;
  }
  Ticks w = t;
  for (int i = 0; i < k; ++i) {
    if (above) {
      w.hi += w.step;
      w.major.push_back(w.major.empty() ? w.hi : w.major.back() + w.step);
    } else {
      w.lo -= w.step;
      w.major.insert(w.major.begin(), w.major.empty() ? w.lo : w.major.front() - w.step);
    }
  }
  return w;
}

struct LegendPlace {
  double x = 0.0, y = 0.0;
};

// Where the legend hides no point and no line of the panel: the corners and the middles
// of the edges, upper right first; where every place hides some, the value axis grows by
// up to three steps above (or below) the data to make room; failing that, the place that
// hides the fewest. Changes `ys` when it grows the axis.
LegendPlace place_legend(const Panel& p, const Scale& xs, Scale& ys, const Frame& f) {
  const double width = legend_width(p), height = legend_height(p);
  const double xs_at[3] = {f.right - width - 8, f.left + 8, (f.left + f.right - width) / 2};
  const double top = f.top + 8, bottom = f.bottom - height - 8, middle = (f.top + f.bottom - height) / 2;
  // Each trial widens these ticks rather than those of the trial before, so k counts steps from
  // the original axis.
  const Ticks original = ys.ticks;
  LegendPlace best;
  std::size_t fewest = SIZE_MAX;
  for (int k = 0; k <= 3; ++k) {
    for (int side = 0; side < 2; ++side) {
      // With no growth the two sides are the same axis, so one pass is enough.
      if (k == 0 && side == 1) continue;
      Scale trial = ys;
      trial.ticks = widened(original, ys.log, k, side == 0);
      // A grown axis has its new room at one end only, so just that end is tried.
      for (double y : k == 0 ? std::vector<double>{top, bottom, middle} : std::vector<double>{side == 0 ? top : bottom}) {
        for (double x : xs_at) {
          const Box b{x - 4, y - 4, x + width + 4, y + height + 4};
          const std::size_t hidden = covered(p, xs, trial, f.bottom, b);
          if (hidden == 0) {
            ys = trial;
            return {x, y};
          }
          // The fallback is chosen among places on the original axis only, because ys is left
          // unchanged when every trial fails. The strict comparison keeps the earliest of equal
          // places, so the upper right wins a tie.
          if (k == 0 && hidden < fewest) {
            fewest = hidden;
            best = {x, y};
          }
        }
      }
    }
  }
  return best;
}

void legend(std::string& out, const Panel& p, const Scale& xs, const Scale& ys, LegendPlace at) {
  const double width = legend_width(p), height = legend_height(p);
  const double lx = at.x, ly = at.y;
  out += "<g class=\"legend\">\n<rect x=\"" + two_decimals(lx) + "\" y=\"" + two_decimals(ly) + "\" width=\"" + two_decimals(width) +
         "\" height=\"" + two_decimals(height) + "\" fill=\"#ffffff\" fill-opacity=\"0.9\" stroke=\"#999999\"/>\n";
  for (std::size_t i = 0; i < p.series.size(); ++i) {
    const Series& s = p.series[i];
    const double y = ly + 14.0 + 17.0 * static_cast<double>(i);
    const std::string color = kPalette[static_cast<std::size_t>(s.color) % kPalette.size()];
    if (s.line || s.stems)
      out += "<line x1=\"" + two_decimals(lx + 8) + "\" y1=\"" + two_decimals(y - 4) + "\" x2=\"" + two_decimals(lx + 34) + "\" y2=\"" +
             two_decimals(y - 4) + "\" stroke=\"" + color + "\" stroke-width=\"2\"" +
             (s.dashed ? " stroke-dasharray=\"6 4\"" : "") + "/>\n";
    // The sample mark sits at 21, the middle of the sample line from 8 to 34. The scales are
    // passed in for dotted, so that the key shows a dot exactly when the curve has them.
    if (dotted(s, xs, ys) && s.mark != Mark::dot) out += glyph(s.mark, "", lx + 21, y - 4, color);
    else if (dotted(s, xs, ys))
      out += "<circle cx=\"" + two_decimals(lx + 21) + "\" cy=\"" + two_decimals(y - 4) + "\" r=\"2.6\" fill=\"" + color + "\"/>\n";
    out += "<text x=\"" + two_decimals(lx + 40) + "\" y=\"" + two_decimals(y) + "\">" + xml_escape(s.label) + "</text>\n";
  }
  out += "</g>\n";
}

// Lines at the very ends of an axis (the 0 Hz line of a spectrum), dots and lone points
// would lie half under the frame: a page with such a panel keeps the data of all its
// panels 10 units inside the frames, so that their axes stay in line.
double inset_of(const Page& page) {
  for (const Panel& p : page.panels)
    for (const Series& s : p.series)
      if (s.stems || s.markers || !s.line || std::min(s.x.size(), s.y.size()) == 1) return 10.0;
  return 0.0;
}

void panel(std::string& out, const Panel& p, int index, double top, double bottom, double inset) {
  const Frame f{kLeft, kPageWidth - kRight, top, bottom};
  const Scale xs = make_scale(p, true, f.left + inset, f.right - inset);
  Scale ys = make_scale(p, false, bottom, top);
  // Has to come before anything is drawn, as it may replace the ticks in ys: a grid or curve drawn
  // earlier would be on a different scale.
  const LegendPlace at = place_legend(p, xs, ys, f);
  // The index makes the clip path's id unique on the page; with a repeated id, a panel could be
  // clipped to another one's rectangle.
  const std::string id = "plot" + std::to_string(index);
  const std::string box = "x=\"" + two_decimals(f.left) + "\" y=\"" + two_decimals(top) + "\" width=\"" +
                          two_decimals(f.right - f.left) + "\" height=\"" + two_decimals(bottom - top) + "\"";
  out += "<g class=\"panel\" id=\"" + id + "\">\n";
  out += "<clipPath id=\"" + id + "-clip\"><rect " + box + "/></clipPath>\n";
  out += "<rect class=\"area\" " + box + " fill=\"#ffffff\"/>\n";
  grid_and_ticks(out, xs, ys, f);
  axis_titles(out, p, f);
  out += "<g clip-path=\"url(#" + id + "-clip)\">\n";
  for (const Series& s : p.series) curve(out, s, xs, ys, bottom);
  // A label right of its point, or left of it in the right third of the panel.
  for (const PointLabel& l : p.labels) {
    const double px = xs.at(l.x), py = ys.at(l.y);
    // The frame runs from 92 to 764, so labels change sides at about 535.5. Those further right
    // grow leftwards, as the clip would cut them off at the frame.
    const bool left = px > f.left + 0.66 * (f.right - f.left);
    out += "<text class=\"point-label\" x=\"" + two_decimals(left ? px - 8 : px + 8) + "\" y=\"" + two_decimals(py - 6) +
           "\" text-anchor=\"" + (left ? "end" : "start") + "\" font-size=\"11\">" + xml_escape(l.text) + "</text>\n";
  }
  out += "</g>\n";
  // Drawn after the curves, so that they do not cover the frame line.
  out += "<rect class=\"frame\" " + box + " fill=\"none\"/>\n";
  legend(out, p, xs, ys, at);
  out += "</g>\n";
}

// raw must be above 0, as its logarithm is taken. In degrees, 60 becomes 90, while steps up to 10
// or beyond 180 use the 1-2-5 rule, by which 35 becomes 50. The small tolerance stops a raw step
// that is 2 but for rounding from becoming 5.
double nice_step(double raw, bool degrees) {
  if (degrees && raw > 10.0) {
    for (double c : {15.0, 30.0, 45.0, 90.0, 180.0})
      if (c >= raw) return c;
  }
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= raw * (1.0 - 1e-9)) return m * p;
  return 10.0 * p;
}

}  // namespace

namespace {

// The power of the suite's prefix letter for a magnitude (0 where none is needed).
int prefix_power(double a) {
  // The tolerance at both ends moves a value just short of the next unit through rounding on to
  // that unit, so it does not read as 1000 of the smaller one. Zero and magnitudes outside the
  // table get 0, hence plain digits.
  for (const suite::Prefix& pre : suite::prefixes()) {
    const double unit = std::pow(10.0, pre.power);
    if (a >= unit * (1.0 - 1e-9) && a < 1000.0 * unit * (1.0 - 1e-9)) return pre.power;
  }
  return 0;
}

}  // namespace

std::string tick_label(double value, double step) { return tick_label(value, step, prefix_power(std::fabs(value))); }

std::string tick_label(double value, double step, int power) {
  // A rest far smaller than the step is a rounding error of the tick position, and is labelled as
  // zero.
  if (value == 0.0 || std::fabs(value) < std::fabs(step) * 1e-9) return "0";
  char letter = ' ';
  for (const suite::Prefix& pre : suite::prefixes())
    if (pre.power == power && power != 0) letter = pre.letter;
  // A power without a letter in the table must not scale the number either, or the label would be
  // wrong by that factor.
  if (letter == ' ') power = 0;
  const double scaled = value / std::pow(10.0, power);
  const double scaled_step = std::fabs(step) / std::pow(10.0, power);
  // For 2500 with step 500 and power 3, the scaled step 0.5 asks for one decimal, which gives
  // "2.5K". The 1e-9 keeps a step of 0.1 from asking for two, and the clamp turns the negative
  // counts of large steps into 0.
  int decimals = scaled_step > 0.0 ? static_cast<int>(std::ceil(-std::log10(scaled_step) - 1e-9)) : 0;
  decimals = std::clamp(decimals, 0, 4);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, scaled);
  std::string s(buf);
  // Zeros are stripped only after a decimal point, so "100" keeps its own; "2.0" becomes "2".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  if (letter != ' ') s += letter;
  return s;
}

int axis_prefix_power(const Ticks& t) {
  if (t.decades) return kOwnPrefix;
  // The largest tick decides for the whole axis, so with ticks from 0 to 2500 the one at 500 reads
  // "0.5K".
  double largest = 0.0;
  for (double v : t.major) largest = std::max(largest, std::fabs(v));
  return prefix_power(largest);
}

Ticks linear_ticks(double lo, double hi, bool degrees) {
  // A single value gets a range around it: 5 becomes 4.5 to 5.5, which ends as ticks from 4.4 to
  // 5.6 in steps of 0.2. Zero has no size to take a tenth of, so it gets -1 to 1.
  if (!(hi > lo)) {
    const double pad = lo == 0.0 ? 1.0 : std::fabs(lo) * 0.1;
    lo -= pad;
    hi += pad;
  }
  Ticks t;
  t.step = nice_step((hi - lo) / 6.0, degrees);
  // Both ends move outwards to whole steps: 3 to 47 gives 0 to 50 in steps of 10. The 1e-9 keeps
  // an end that is already a whole step from gaining another through rounding.
  t.lo = std::floor(lo / t.step + 1e-9) * t.step;
  t.hi = std::ceil(hi / t.step - 1e-9) * t.step;
  const int n = static_cast<int>(std::lround((t.hi - t.lo) / t.step));
  for (int i = 0; i <= n; ++i) {
    // Each tick is worked out from the foot, so rounding errors do not add up along the axis.
    double v = t.lo + i * t.step;
    if (std::fabs(v) < t.step * 1e-9) v = 0.0;
    t.major.push_back(v);
  }
  return t;
}

Ticks log_ticks(double lo, double hi) {
  if (!(hi > lo)) {
    lo /= 2.0;
    hi *= 2.0;
  }
  Ticks t;
  // Unlike a linear axis, a log axis ends at the data and not at a tick. lo must be above 0.
  t.lo = lo;
  t.hi = hi;
  t.step = 0.0;
  const int first = static_cast<int>(std::floor(std::log10(lo)));
  const int last = static_cast<int>(std::ceil(std::log10(hi)));
  auto inside = [&](double v) { return v >= lo * (1.0 - 1e-9) && v <= hi * (1.0 + 1e-9); };
  // The multiples m of each decade inside the range.
  auto multiples = [&](std::initializer_list<int> ms) {
    std::vector<double> v;
    for (int e = first; e <= last; ++e)
      for (int m : ms)
        if (inside(m * std::pow(10.0, e))) v.push_back(m * std::pow(10.0, e));
    return v;
  };
  const std::vector<double> all = multiples({1, 2, 3, 4, 5, 6, 7, 8, 9});
  const std::vector<double> decades = multiples({1});
  // Decades over three or more; 1, 2 and 5 of each decade over less; every multiple on a
  // span shorter than a decade; 1-2-5 steps placed on the logarithmic scale on a span of
  // less than about a third of one.
  const std::vector<double> ones_twos_fives = multiples({1, 2, 5});
  // 100 to 5000 holds only two decades, so it is labelled 100, 200, 500, 1000, 2000 and 5000. 10
  // to 12 holds one multiple in all and goes to the linear steps, 10 to 12 by 0.5.
  if (decades.size() >= 3) {
    t.major = decades;
    t.decades = true;
  } else if (ones_twos_fives.size() >= 3) {
    t.major = ones_twos_fives;
  } else if (all.size() >= 3) {
    t.major = all;
  } else {
    Ticks lin = linear_ticks(lo, hi, false);
    t.step = lin.step;
    // linear_ticks may have widened its range, so ticks beyond the data are dropped to keep within
    // lo and hi.
    for (double v : lin.major)
      if (inside(v)) t.major.push_back(v);
    return t;
  }
  // Comparing for exact equality works here, because both lists hold results of the same
  // expression.
  for (double v : all)
    if (std::find(t.major.begin(), t.major.end(), v) == t.major.end()) t.minor.push_back(v);
  return t;
}

std::string render_svg(const Page& page, bool standalone) {
  std::string out;
  if (standalone) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kPageWidth) + "\" height=\"" +
         std::to_string(kPageHeight) + "\" viewBox=\"0 0 " + std::to_string(kPageWidth) + " " +
         std::to_string(kPageHeight) + "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" font-size=\"12\">\n";
  out += "<style>.grid{stroke:#cfcfcf;stroke-width:1}.grid.minor{stroke:#ececec}.tick{stroke:#333333}"
         ".frame{stroke:#333333;stroke-width:1.2}.xtick,.ytick{fill:#222222}.xtitle,.ytitle{fill:#111111;font-size:13px}"
         "</style>\n";
  out += "<rect class=\"page\" width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  out += "<text class=\"title\" x=\"" + two_decimals(kLeft) + "\" y=\"38\" font-size=\"19\" font-weight=\"bold\">" +
         xml_escape(page.title) + "</text>\n";
  double y = 38.0;
  for (const std::string& line : page.lines) {
    y += 19.0;
    out += "<text class=\"subtitle\" x=\"" + two_decimals(kLeft) + "\" y=\"" + two_decimals(y) + "\" font-size=\"13\" fill=\"#333333\">" +
           xml_escape(line) + "</text>\n";
  }
  const double area_top = y + 26.0;
  const double area_bottom = kPageHeight - 20.0 - 15.0 * static_cast<double>(page.notes.size());
  const int n = static_cast<int>(page.panels.size());
  const double slot = n > 0 ? (area_bottom - area_top) / n : 0.0;
  for (int i = 0; i < n; ++i) {
    // Each slot keeps 6 units free above the frame and 48 below it, where the tick labels (18
    // down) and the axis title (36 down) go. With one subtitle line, no notes and two panels, the
    // area runs from 83 to 1103, a slot is 510, and the first frame runs from 89 to 545.
    const double top = area_top + slot * i + 6.0;
    const double bottom = area_top + slot * (i + 1) - 48.0;
    panel(out, page.panels[static_cast<std::size_t>(i)], i + 1, top, bottom, inset_of(page));
  }
  // Notes are placed from the foot upwards, the last one lowest: two notes stand at 1094 and 1109.
  for (std::size_t i = 0; i < page.notes.size(); ++i)
    out += "<text class=\"note\" x=\"" + two_decimals(kLeft) + "\" y=\"" +
           two_decimals(kPageHeight - 14.0 - 15.0 * static_cast<double>(page.notes.size() - 1 - i)) +
           "\" font-size=\"11\" fill=\"#555555\">" + xml_escape(page.notes[i]) + "</text>\n";
  out += "</svg>\n";
  return out;
}

}  // namespace zp
