// The SVG page: title block, stacked panels with their grids, ticks, curves and legends.
#include "zentaplot/plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "zentaplot/suite.h"

namespace zp {

std::string two_decimals(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s(buf);
  if (s == "-0.00") s = "0.00";
  return s;
}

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

constexpr std::array<const char*, 6> kPalette{"#1f4e9c", "#c0392b", "#2e7d32", "#7b1fa2", "#d35400", "#00838f"};
constexpr double kLeft = 92.0, kRight = 30.0;

std::string axis_title(const Axis& a) { return a.unit.empty() ? a.title : a.title + " [" + a.unit + "]"; }

// The range of a panel's data on one axis.
bool extent(const Panel& p, bool x, bool positive_only, double& lo, double& hi) {
  lo = INFINITY;
  hi = -INFINITY;
  for (const Series& s : p.series) {
    const std::vector<double>& v = x ? s.x : s.y;
    for (std::size_t i = 0; i < v.size() && i < s.x.size() && i < s.y.size(); ++i) {
      if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) continue;
      if (positive_only && !(v[i] > 0.0)) continue;
      lo = std::min(lo, v[i]);
      hi = std::max(hi, v[i]);
    }
    if (s.stems && !s.stems_from_foot && !x && !p.y.log) {
      lo = std::min(lo, 0.0);
      hi = std::max(hi, 0.0);
    }
  }
  return lo <= hi;
}

struct Scale {
  Ticks ticks;
  bool log = false;
  double from = 0.0, to = 1.0;  // pixel positions of ticks.lo and ticks.hi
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
  if (a.log && extent(p, x, true, lo, hi)) {
    s.log = true;
    s.ticks = log_ticks(lo, hi);
  } else {
    if (!extent(p, x, false, lo, hi)) lo = 0.0, hi = 1.0;
    s.ticks = linear_ticks(lo, hi, a.degrees);
  }
  return s;
}

void curve(std::string& out, const Series& s, const Scale& xs, const Scale& ys, double foot) {
  const std::string color = kPalette[static_cast<std::size_t>(s.color) % kPalette.size()];
  const std::string stroke = " stroke=\"" + color + "\" stroke-width=\"1.8\" fill=\"none\"" +
                             (s.dashed ? std::string(" stroke-dasharray=\"6 4\"") : std::string());
  const std::size_t n = std::min(s.x.size(), s.y.size());
  auto usable = [&](std::size_t i) {
    return std::isfinite(s.x[i]) && std::isfinite(s.y[i]) && (!xs.log || s.x[i] > 0.0) && (!ys.log || s.y[i] > 0.0);
  };
  if (s.stems) {
    std::string d;
    for (std::size_t i = 0; i < n; ++i) {
      if (!usable(i)) continue;
      const double base = ys.log || s.stems_from_foot ? foot : std::clamp(ys.at(0.0), std::min(ys.from, ys.to), std::max(ys.from, ys.to));
      d += (d.empty() ? "M" : " M") + two_decimals(xs.at(s.x[i])) + " " + two_decimals(base) + " V" + two_decimals(ys.at(s.y[i]));
    }
    if (!d.empty()) out += "<path class=\"stems\" data-label=\"" + xml_escape(s.label) + "\" d=\"" + d + "\"" + stroke + "/>\n";
    return;
  }
  std::string points;
  auto flush = [&]() {
    if (!points.empty() && s.line)
      out += "<polyline class=\"curve\" data-label=\"" + xml_escape(s.label) + "\" points=\"" + points + "\"" + stroke +
             " stroke-linejoin=\"round\"/>\n";
    points.clear();
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (!usable(i)) {
      flush();
      continue;
    }
    points += (points.empty() ? "" : " ") + two_decimals(xs.at(s.x[i])) + "," + two_decimals(ys.at(s.y[i]));
  }
  flush();
  if (s.markers) {
    for (std::size_t i = 0; i < n; ++i)
      if (usable(i))
        out += "<circle cx=\"" + two_decimals(xs.at(s.x[i])) + "\" cy=\"" + two_decimals(ys.at(s.y[i])) + "\" r=\"2.2\" fill=\"" +
               color + "\"/>\n";
  }
}

// The plotting area of a panel on the page.
struct Frame {
  double left, right, top, bottom;
};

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
  const double xstep = xs.ticks.step;
  for (double v : xs.ticks.major) {
    out += "<line class=\"tick\" x1=\"" + two_decimals(xs.at(v)) + "\" y1=\"" + two_decimals(f.bottom) + "\" x2=\"" +
           two_decimals(xs.at(v)) + "\" y2=\"" + two_decimals(f.bottom + 5) + "\"/>\n";
    out += "<text class=\"xtick\" x=\"" + two_decimals(xs.at(v)) + "\" y=\"" + two_decimals(f.bottom + 18) +
           "\" text-anchor=\"middle\">" + xml_escape(tick_label(v, xs.log && xs.ticks.step == 0.0 ? v : xstep)) + "</text>\n";
  }
  for (double v : ys.ticks.major) {
    out += "<line class=\"tick\" x1=\"" + two_decimals(f.left - 5) + "\" y1=\"" + two_decimals(ys.at(v)) + "\" x2=\"" +
           two_decimals(f.left) + "\" y2=\"" + two_decimals(ys.at(v)) + "\"/>\n";
    out += "<text class=\"ytick\" x=\"" + two_decimals(f.left - 8) + "\" y=\"" + two_decimals(ys.at(v) + 4) +
           "\" text-anchor=\"end\">" + xml_escape(tick_label(v, ys.log && ys.ticks.step == 0.0 ? v : ys.ticks.step)) +
           "</text>\n";
  }
}

void axis_titles(std::string& out, const Panel& p, const Frame& f) {
  out += "<text class=\"xtitle\" x=\"" + two_decimals((f.left + f.right) / 2) + "\" y=\"" + two_decimals(f.bottom + 36) +
         "\" text-anchor=\"middle\">" + xml_escape(axis_title(p.x)) + "</text>\n";
  const double ymid = (f.top + f.bottom) / 2;
  out += "<text class=\"ytitle\" x=\"22\" y=\"" + two_decimals(ymid) + "\" text-anchor=\"middle\" transform=\"rotate(-90 22 " +
         two_decimals(ymid) + ")\">" + xml_escape(axis_title(p.y)) + "</text>\n";
}

// How many points of the panel's curves, and middles of the segments between them, a box
// of width by height at (cx, cy) would hide (with 4 units to spare on each side).
std::size_t points_hidden(const Panel& p, const Scale& xs, const Scale& ys, double cx, double cy, double width,
                          double height) {
  std::size_t hidden = 0;
  for (const Series& se : p.series) {
    const std::size_t n = std::min(se.x.size(), se.y.size());
    double px_prev = NAN, py_prev = NAN;
    for (std::size_t i = 0; i < n; ++i) {
      if (!std::isfinite(se.x[i]) || !std::isfinite(se.y[i]) || (xs.log && !(se.x[i] > 0.0)) ||
          (ys.log && !(se.y[i] > 0.0))) {
        px_prev = NAN;
        continue;
      }
      const double px = xs.at(se.x[i]), py = ys.at(se.y[i]);
      // The point and the middle of the segment to it.
      for (int half = 0; half < 2; ++half) {
        const double qx = half == 0 ? px : (px + px_prev) / 2, qy = half == 0 ? py : (py + py_prev) / 2;
        if (std::isfinite(qx) && qx >= cx - 4 && qx <= cx + width + 4 && qy >= cy - 4 && qy <= cy + height + 4) ++hidden;
      }
      px_prev = px;
      py_prev = py;
    }
  }
  return hidden;
}

// The legend, in the corner that hides the fewest points (and the lines between them),
// upper right first.
void legend(std::string& out, const Panel& p, const Scale& xs, const Scale& ys, const Frame& f) {
  std::size_t widest = 0;
  for (const Series& s : p.series) widest = std::max(widest, s.label.size());
  const double width = 50.0 + 7.3 * static_cast<double>(widest);
  const double height = 8.0 + 17.0 * static_cast<double>(p.series.size());
  double lx = f.right - width - 8, ly = f.top + 8;
  std::size_t fewest = SIZE_MAX;
  for (int corner = 0; corner < 4; ++corner) {
    const double cx = corner % 2 == 0 ? f.right - width - 8 : f.left + 8;
    const double cy = corner < 2 ? f.top + 8 : f.bottom - height - 8;
    const std::size_t hidden = points_hidden(p, xs, ys, cx, cy, width, height);
    if (hidden < fewest) {
      fewest = hidden;
      lx = cx;
      ly = cy;
    }
    if (hidden == 0) break;
  }
  out += "<g class=\"legend\">\n<rect x=\"" + two_decimals(lx) + "\" y=\"" + two_decimals(ly) + "\" width=\"" + two_decimals(width) +
         "\" height=\"" + two_decimals(height) + "\" fill=\"#ffffff\" fill-opacity=\"0.9\" stroke=\"#999999\"/>\n";
  for (std::size_t i = 0; i < p.series.size(); ++i) {
    const Series& s = p.series[i];
    const double y = ly + 14.0 + 17.0 * static_cast<double>(i);
    const std::string color = kPalette[static_cast<std::size_t>(s.color) % kPalette.size()];
    if (s.line)
      out += "<line x1=\"" + two_decimals(lx + 8) + "\" y1=\"" + two_decimals(y - 4) + "\" x2=\"" + two_decimals(lx + 34) + "\" y2=\"" +
             two_decimals(y - 4) + "\" stroke=\"" + color + "\" stroke-width=\"2\"" +
             (s.dashed ? " stroke-dasharray=\"6 4\"" : "") + "/>\n";
    if (s.markers)
      out += "<circle cx=\"" + two_decimals(lx + 21) + "\" cy=\"" + two_decimals(y - 4) + "\" r=\"2.6\" fill=\"" + color + "\"/>\n";
    out += "<text x=\"" + two_decimals(lx + 40) + "\" y=\"" + two_decimals(y) + "\">" + xml_escape(s.label) + "</text>\n";
  }
  out += "</g>\n";
}

void panel(std::string& out, const Panel& p, int index, double top, double bottom) {
  const Frame f{kLeft, kPageWidth - kRight, top, bottom};
  const Scale xs = make_scale(p, true, f.left, f.right);
  const Scale ys = make_scale(p, false, bottom, top);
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
  out += "</g>\n";
  out += "<rect class=\"frame\" " + box + " fill=\"none\"/>\n";
  legend(out, p, xs, ys, f);
  out += "</g>\n";
}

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

std::string tick_label(double value, double step) {
  if (value == 0.0 || std::fabs(value) < std::fabs(step) * 1e-9) return "0";
  const double a = std::fabs(value);
  int power = 0;
  char letter = ' ';
  for (const suite::Prefix& pre : suite::prefixes()) {
    const double unit = std::pow(10.0, pre.power);
    if (a >= unit * (1.0 - 1e-9) && a < 1000.0 * unit * (1.0 - 1e-9)) {
      power = pre.power;
      letter = pre.letter;
      break;
    }
  }
  const double scaled = value / std::pow(10.0, power);
  const double scaled_step = std::fabs(step) / std::pow(10.0, power);
  int decimals = scaled_step > 0.0 ? static_cast<int>(std::ceil(-std::log10(scaled_step) - 1e-9)) : 0;
  decimals = std::clamp(decimals, 0, 4);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, scaled);
  std::string s(buf);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (letter != ' ') s += letter;
  return s;
}

Ticks linear_ticks(double lo, double hi, bool degrees) {
  if (!(hi > lo)) {
    const double pad = lo == 0.0 ? 1.0 : std::fabs(lo) * 0.1;
    lo -= pad;
    hi += pad;
  }
  Ticks t;
  t.step = nice_step((hi - lo) / 6.0, degrees);
  t.lo = std::floor(lo / t.step + 1e-9) * t.step;
  t.hi = std::ceil(hi / t.step - 1e-9) * t.step;
  const int n = static_cast<int>(std::lround((t.hi - t.lo) / t.step));
  for (int i = 0; i <= n; ++i) {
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
  t.lo = lo;
  t.hi = hi;
  t.step = 0.0;
  const int first = static_cast<int>(std::floor(std::log10(lo)));
  const int last = static_cast<int>(std::ceil(std::log10(hi)));
  auto inside = [&](double v) { return v >= lo * (1.0 - 1e-9) && v <= hi * (1.0 + 1e-9); };
  std::vector<double> decades, all;
  for (int e = first; e <= last; ++e) {
    const double d = std::pow(10.0, e);
    for (int m = 1; m <= 9; ++m) {
      const double v = m * d;
      if (!inside(v)) continue;
      all.push_back(v);
      if (m == 1) decades.push_back(v);
    }
  }
  // Decades when two or more fall inside; else 1, 2 and 5 of each decade.
  if (decades.size() >= 2) {
    t.major = decades;
  } else {
    for (int e = first; e <= last; ++e)
      for (int m : {1, 2, 5})
        if (inside(m * std::pow(10.0, e))) t.major.push_back(m * std::pow(10.0, e));
  }
  if (t.major.size() < 2) {
    // Less than a factor of about 2.5: 1-2-5 steps placed on the logarithmic scale.
    Ticks lin = linear_ticks(lo, hi, false);
    t.step = lin.step;
    t.major.clear();
    for (double v : lin.major)
      if (inside(v)) t.major.push_back(v);
    all.clear();
  }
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
    const double top = area_top + slot * i + 6.0;
    const double bottom = area_top + slot * (i + 1) - 48.0;
    panel(out, page.panels[static_cast<std::size_t>(i)], i + 1, top, bottom);
  }
  for (std::size_t i = 0; i < page.notes.size(); ++i)
    out += "<text class=\"note\" x=\"" + two_decimals(kLeft) + "\" y=\"" +
           two_decimals(kPageHeight - 14.0 - 15.0 * static_cast<double>(page.notes.size() - 1 - i)) +
           "\" font-size=\"11\" fill=\"#555555\">" + xml_escape(page.notes[i]) + "</text>\n";
  out += "</svg>\n";
  return out;
}

}  // namespace zp
