// Hand-written SVG plots: a page of stacked panels, each with its axes, ticks at 1-2-5
// steps or decades labelled with the suite's prefix letters, grid lines and a legend.
// The same input gives the same bytes.
#pragma once
#include <string>
#include <vector>

namespace zp {

// What a point is drawn as: a dot, or the pole-zero map's x (a pole) and o (a zero).
enum class Mark : unsigned char { dot, cross, ring };

struct Series {
  std::string label;
  std::vector<double> x, y;  // NaN values break the curve
  int color = 0;             // index into the palette
  bool dashed = false;
  bool stems = false;        // vertical lines from the axis foot (line spectra)
  bool markers = false;      // a small dot at every point
  bool line = true;          // false: the dots alone
  bool stems_from_foot = false;  // stems rise from the axis foot rather than from 0 (levels in dB)
  Mark mark = Mark::dot;     // what the markers are
};

// Text beside a point of a panel, in the panel's units (the f0 and Q of a pole).
struct PointLabel {
  double x = 0.0, y = 0.0;
  std::string text;
};

struct Axis {
  std::string title;  // "Frequency"
  std::string unit;   // "Hz"; shown as "Frequency [Hz]"
  bool log = false;
  bool degrees = false;  // steps of 15, 30, 45, 90 for wide ranges
};

struct Panel {
  Axis x, y;
  std::vector<Series> series;
  std::vector<PointLabel> labels;  // drawn beside their points, over the curves
  bool origin = false;             // the axes take in (0, 0): the s-plane's j axis stays in view
};

struct Page {
  std::string title;               // first line, bold
  std::vector<std::string> lines;  // lines under it
  std::vector<Panel> panels;       // stacked top to bottom
  std::vector<std::string> notes;  // small lines at the foot
};

constexpr int kPageWidth = 794;    // A4 at 96 per inch
constexpr int kPageHeight = 1123;

// `v` with two decimals, "0.00" for a negative value that rounds to it: the coordinates
// of the SVG and the figures of the HTML page.
std::string two_decimals(double v);
// `text` with & < > " written as entities, for XML and HTML text and attributes.
std::string xml_escape(const std::string& text);

// The <svg> element, with an XML declaration in front when standalone.
std::string render_svg(const Page& page, bool standalone);

// A tick label: the value with a prefix letter of the suite ("1K", "50u", "-2.5m", "0"),
// with enough decimals to tell apart ticks `step` apart; the prefix is the value's own, or
// the one of `power` (0 for none, 3 for K, -6 for u) when the axis has one for all labels.
std::string tick_label(double value, double step);
std::string tick_label(double value, double step, int power);

// Tick positions of a linear axis over [lo, hi] (widened to whole steps) and the step.
struct Ticks {
  double lo = 0.0, hi = 1.0, step = 1.0;
  std::vector<double> major;  // labelled
  std::vector<double> minor;  // grid only (log axes)
  bool decades = false;       // labelled at whole decades only, each with its own prefix
};
Ticks linear_ticks(double lo, double hi, bool degrees);
Ticks log_ticks(double lo, double hi);
// The prefix power that every label of an axis with these ticks carries; kOwnPrefix for
// decade labels (10, 100, 1K, 10K), which read best each with its own.
constexpr int kOwnPrefix = 99;
int axis_prefix_power(const Ticks& ticks);

}  // namespace zp
