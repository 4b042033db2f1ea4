// zentaplot's output of a run's sensitivities (analysis/sensitivity.h): BASE-sens.csv, the
// ranked table at one point, and the panel of the largest S_mag against frequency.
#pragma once
#include <string>
#include <vector>

#include "analysis/sensitivity.h"
#include "zentaplot/plot.h"

namespace zp {

struct SensitivityReport {
  bool present = false;
  bool impedance = false;                   // |Z|, its phase, R and X rather than V and its delay
  bool logarithmic = false;                 // the sweep's points stand in equal ratios
  std::vector<za::Parameter> parameters;
  std::vector<double> freq;                 // Hz, point by point
  std::vector<za::PointSensitivities> points;
  int at = -1;                              // the point of --at, -1 for none
};

// The point nearest f (the first of two as near).
int nearest_point(const std::vector<double>& freq, double f);

std::string sensitivity_csv(const SensitivityReport& s);
// The ranked table at point s.at, largest |S_mag| first: as text, and as an HTML table.
std::string ranked_text(const SensitivityReport& s);
std::string ranked_html(const SensitivityReport& s);
// S_mag of the eight parameters whose largest |S_mag| over the sweep is largest.
Panel sensitivity_panel(const SensitivityReport& s);

}  // namespace zp
