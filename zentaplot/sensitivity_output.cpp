// The sensitivities' CSV, ranked table and panel.
#include "zentaplot/sensitivity_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "zentaplot/csv.h"
#include "lib/fixed_format.h"

namespace zp {

namespace {

// The order of the parameters at point i: largest |S_mag| first, a cell with none last,
// ties in list order.
std::vector<std::size_t> ranked(const SensitivityReport& s, std::size_t i) {
  std::vector<std::size_t> order(s.parameters.size());
  std::iota(order.begin(), order.end(), 0);
  const za::PointSensitivities& p = s.points[i];
  // A missing or NaN sensitivity gets the key -1, below any real magnitude (0 or more). NaN itself
  // must not reach the comparison: it compares false with everything, and the sort needs a
  // consistent order. Magnitudes 0.5, none, -0.9 give the keys 0.5, -1, 0.9 and so the order 2, 0,
  // 1.
  auto key = [&](std::size_t k) {
    const double m = p.ok ? std::fabs(p.of[k].s_mag) : NAN;
    return std::isnan(m) ? -1.0 : m;
  };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) > key(b); });
  return order;
}

// The columns after `value` must match what cells() returns for a good point: six with impedance
// (dR_ohm and dX_ohm scaled, then the raw derivative), five without.
std::string header(const SensitivityReport& s) {
  return s.impedance ? "frequency_Hz,name,value_index,parameter,value,S_mag,dphase_deg,dR_ohm,dX_ohm,dZ_re,dZ_im"
                     : "frequency_Hz,name,value_index,parameter,value,S_mag,dphase_deg,dgroup_delay_s,dV_re,dV_im";
}

// The cells after `value` of parameter k at point i, or empty ones where the point has none.
std::vector<std::string> cells(const SensitivityReport& s, std::size_t i, std::size_t k) {
  const za::PointSensitivities& p = s.points[i];
  if (!p.ok) return {"", "", "", "", ""};
  za::Sensitivity v = p.of[k];
  // +0 for -0: a derivative that vanishes is written 0.
  for (double* x : {&v.s_mag, &v.dphase_deg, &v.ddelay_s}) *x += 0.0;
  v.dv += 0.0;
  // dR_ohm and dX_ohm are the derivative times the parameter's value, so they stand for a relative
  // change; a per-degree parameter stays unscaled. With a value of 50 and a real derivative of
  // 0.02, dR_ohm is 1 while dZ_re remains 0.02.
  const double scale = s.parameters[k].per_degree ? 1.0 : s.parameters[k].value;
  if (s.impedance)
    return {zt::shortest_number(v.s_mag), zt::shortest_number(v.dphase_deg), zt::shortest_number(v.dv.real() * scale),
            zt::shortest_number(v.dv.imag() * scale), zt::shortest_number(v.dv.real()), zt::shortest_number(v.dv.imag())};
  return {zt::shortest_number(v.s_mag), zt::shortest_number(v.dphase_deg), zt::shortest_number(v.ddelay_s), zt::shortest_number(v.dv.real()),
          zt::shortest_number(v.dv.imag())};
}

}  // namespace

int nearest_point(const std::vector<double>& freq, double f) {
  // An empty list leaves -1, the mark that SensitivityReport::at uses for no point. For 10 and 20
  // Hz, f = 15 gives index 0, because the later one must be strictly nearer to win.
  int best = -1;
  for (std::size_t i = 0; i < freq.size(); ++i)
    if (best < 0 || std::fabs(freq[i] - f) < std::fabs(freq[static_cast<std::size_t>(best)] - f)) best = static_cast<int>(i);
  return best;
}

std::string sensitivity_csv(const SensitivityReport& s) {
  std::string out = header(s) + "\n";
  // One row for each parameter at each point: a point without sensitivities still has its rows,
  // with the cells after `value` empty.
  for (std::size_t i = 0; i < s.freq.size(); ++i)
    for (std::size_t k = 0; k < s.parameters.size(); ++k) {
      const za::Parameter& p = s.parameters[k];
      out += zt::shortest_number(s.freq[i]) + "," + p.name + "," + std::to_string(p.value_index) + "," + std::string(p.parameter) +
             "," + zt::shortest_number(p.value);
      std::vector<std::string> c = cells(s, i, k);
      // cells() gives five empty strings for a point without sensitivities, but the impedance
      // header has six columns there. A filled impedance row already has six and is not touched.
      if (s.impedance && c.size() == 5) c.push_back("");
      for (const std::string& cell : c) out += "," + cell;
      out += "\n";
    }
  return out;
}

std::string ranked_text(const SensitivityReport& s) {
  if (s.at < 0) return "";
  const std::size_t i = static_cast<std::size_t>(s.at);
  std::string out = "sensitivities at " + zt::shortest_number(s.freq[i]) + " Hz (point " + std::to_string(i + 1) +
                    "), largest |S_mag| first\n";
  const std::string third = s.impedance ? "dR_ohm" : "dgroup_delay_s";
  char line[256];
  // The widths here and in the row format below must stay the same, or the headings drift from
  // their columns.
  std::snprintf(line, sizeof line, "%4s  %-8s %3s  %-11s %13s %13s %13s %13s\n", "rank", "name", "idx", "parameter",
                "value", "S_mag", "dphase_deg", third.c_str());
  out += line;
  int rank = 0;
  for (std::size_t k : ranked(s, i)) {
    const za::Parameter& p = s.parameters[k];
    const za::PointSensitivities& pt = s.points[i];
    const za::Sensitivity& v = pt.of[k];
    // dR_ohm is scaled by the value as in cells(), so that the text table shows the same quantity
    // as the CSV and the HTML.
    const double third_value = s.impedance ? v.dv.real() * (p.per_degree ? 1.0 : p.value) : v.ddelay_s;
    auto cell = [&](double x) {
      char buf[32];
      if (!pt.ok || std::isnan(x)) return std::string();
      // Adding 0.0 turns -0 into 0, which %g would otherwise print as "-0".
      std::snprintf(buf, sizeof buf, "%.6g", x + 0.0);
      return std::string(buf);
    };
    std::snprintf(line, sizeof line, "%4d  %-8s %3d  %-11s %13.6g %13s %13s %13s\n", ++rank, p.name.c_str(), p.value_index,
                  std::string(p.parameter).c_str(), p.value, cell(v.s_mag).c_str(), cell(v.dphase_deg).c_str(),
                  cell(third_value).c_str());
    out += line;
  }
  return out;
}

std::string ranked_html(const SensitivityReport& s) {
  if (s.at < 0) return "";
  const std::size_t i = static_cast<std::size_t>(s.at);
  std::string out = "<table class=\"sensitivities\">\n<thead><tr><th>rank</th><th>name</th><th>value_index</th>"
                    "<th>parameter</th><th>value</th><th>S_mag</th><th>dphase_deg</th><th>" +
                    std::string(s.impedance ? "dR_ohm" : "dgroup_delay_s") + "</th></tr></thead>\n<tbody>\n";
  int rank = 0;
  for (std::size_t k : ranked(s, i)) {
    const za::Parameter& p = s.parameters[k];
    const std::vector<std::string> c = cells(s, i, k);
    // The first three cells are S_mag, the phase and dR_ohm or the group delay, matching the
    // headings; a point without sensitivities has them too, as empty strings.
    out += "<tr><td>" + std::to_string(++rank) + "</td><td>" + xml_escape(p.name) + "</td><td>" +
           std::to_string(p.value_index) + "</td><td>" + std::string(p.parameter) + "</td><td>" + zt::shortest_number(p.value) +
           "</td><td>" + c[0] + "</td><td>" + c[1] + "</td><td>" + c[2] + "</td></tr>\n";
  }
  return out + "</tbody>\n</table>\n";
}

Panel sensitivity_panel(const SensitivityReport& s) {
  Panel panel;
  panel.x = {"Frequency", "Hz", s.logarithmic, false};
  panel.y = {"Sensitivity S_mag", "%/%", false, false};
  std::vector<std::pair<double, std::size_t>> largest;
  for (std::size_t k = 0; k < s.parameters.size(); ++k) {
    double m = 0.0;
    // Infinite and NaN values are passed over, so they cannot push a parameter to the front; one
    // with no finite value keeps 0 and sorts behind those with a nonzero peak.
    for (const za::PointSensitivities& p : s.points)
      if (p.ok && std::isfinite(p.of[k].s_mag)) m = std::max(m, std::fabs(p.of[k].s_mag));
    largest.push_back({m, k});
  }
  std::stable_sort(largest.begin(), largest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t r = 0; r < largest.size() && r < 8; ++r) {
    const std::size_t k = largest[r].second;
    const za::Parameter& p = s.parameters[k];
    Series series;
    series.label = p.name + "." + std::to_string(p.value_index) + " " + std::string(p.parameter);
    series.x = s.freq;
    // NaN keeps the place of a point without sensitivities, so y stays as long as the list of
    // points and each value stands at its own frequency.
    for (const za::PointSensitivities& pt : s.points) series.y.push_back(pt.ok ? pt.of[k].s_mag : NAN);
    series.color = static_cast<int>(r);
    panel.series.push_back(series);
  }
  return panel;
}

}  // namespace zp
