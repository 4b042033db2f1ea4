// The records the module's groups share: a solved run (zenta.Response), its columns as
// numpy arrays copied from the suite's own tables, so that they hold the same doubles.
#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <complex>
#include <vector>

#include "python/zenta_module.h"
#include "zentaplot/report.h"

namespace py = pybind11;

namespace zpy {

// Shows a solved run to Python as the class Response, with its columns as numpy arrays and its
// page as SVG or HTML for notebooks. array_of makes a new array at each access, so writing into
// one leaves the run as it was; the waveform code uses it too. phasors and impedances pair two
// columns into complex numbers, and report_of builds the one-run report that both page methods
// draw. The class only reads the run and solves nothing.
py::array_t<double> array_of(const std::vector<double>& values) {
  py::array_t<double> out(static_cast<py::ssize_t>(values.size()));
  // The unchecked view skips numpy's bounds tests on each element, so the array must be made with
  // the vector's size first, as it is here.
  auto view = out.mutable_unchecked<1>();
  for (std::size_t i = 0; i < values.size(); ++i) view(static_cast<py::ssize_t>(i)) = values[i];
  return out;
}

namespace {

// V (or Z) from the run's magnitude and phase, as the suite's file holds them.
py::array_t<std::complex<double>> phasors(const zp::Response& r) {
  // The length is taken from mag alone, so phase must hold at least as many entries. A magnitude
  // of 2 with a phase of pi/2 gives about 2j.
  py::array_t<std::complex<double>> out(static_cast<py::ssize_t>(r.mag.size()));
  auto view = out.mutable_unchecked<1>();
  for (std::size_t i = 0; i < r.mag.size(); ++i) view(static_cast<py::ssize_t>(i)) = std::polar(r.mag[i], r.phase[i]);
  return out;
}

// Z = R + jX of an impedance run, as ZENTA's prz table derives R and X.
py::array_t<std::complex<double>> impedances(const zp::Response& r) {
  // Other kinds of run are refused, not answered with an empty array. The error is a ValueError
  // and not an AttributeError, so Python's hasattr passes it on instead of returning False.
  if (r.kind != zp::Kind::impedance) raise_error("z belongs to an impedance run (Circuit.impedance)");
  // real sets the length, and imag must match it point for point.
  py::array_t<std::complex<double>> out(static_cast<py::ssize_t>(r.real.size()));
  auto view = out.mutable_unchecked<1>();
  for (std::size_t i = 0; i < r.real.size(); ++i) view(static_cast<py::ssize_t>(i)) = {r.real[i], r.imag[i]};
  return out;
}

// zentaplot's page of a run alone, the sign at 0 Hz shown as zentaplot shows it.
zp::Report report_of(const zp::Response& r) {
  zp::Report report;
  report.has_response = true;
  report.response = r;
  // Applied to the copy inside the report, so the mag column that Python reads keeps the sign of
  // the suite's file after a page has been drawn.
  zp::show_sign_at_dc(report.response);
  return report;
}

const char* kind_name(zp::Kind kind) {
  // Has no default label, so a compiler that checks enum switches can point out a kind added
  // later. Until it gets a case, such a kind is reported as "response".
  switch (kind) {
    case zp::Kind::impedance: return "impedance";
    case zp::Kind::spectrum: return "spectrum";
    case zp::Kind::response: break;
  }
  return "response";
}

}  // namespace

// Runs first in the module's start, so that Response is known to pybind11 when later functions
// that return one, such as read_solution, are defined and their signatures written.
void add_records(py::module_& m) {
  py::class_<zp::Response>(m, "Response",
                           "A solved run: frequency response, impedance or spectrum response. Every column is a\n"
                           "numpy array of the doubles the suite's tables are printed from.")
      .def_property_readonly("kind", [](const zp::Response& r) { return kind_name(r.kind); },
                             "'response', 'impedance' or 'spectrum'.")
      .def_readonly("name", &zp::Response::circuit_name, "The circuit's name.")
      .def_readonly("remarks", &zp::Response::remarks, "The circuit's remark line.")
      .def_readonly("node", &zp::Response::node, "The node of solution.")
      .def_readonly("reference_voltage", &zp::Response::reference_voltage, "The 0 dB reference, volts.")
      .def_property_readonly("freq", [](const zp::Response& r) { return array_of(r.freq); }, "Frequency, Hz.")
      .def_property_readonly("mag", [](const zp::Response& r) { return array_of(r.mag); },
                             "|V| (or |Z|), signed at 0 Hz as the suite's file holds it.")
      .def_property_readonly("phase", [](const zp::Response& r) { return array_of(r.phase); }, "Phase, radians.")
      .def_property_readonly("v", &phasors, "V (or Z) as complex numbers.")
      .def_property_readonly("db", [](const zp::Response& r) { return array_of(r.db); },
                             "20 log10 |V / reference|; NaN for 0 V.")
      .def_property_readonly("phase_deg", [](const zp::Response& r) { return array_of(r.phase_deg); }, "Phase, degrees.")
      .def_property_readonly("group_delay", [](const zp::Response& r) { return array_of(r.delay); },
                             "Group delay as ZENTA's table gives it (backward difference); NaN at the first point.")
      .def_property_readonly("exact_group_delay", [](const zp::Response& r) { return array_of(r.exact_delay); },
                             "-dphi/domega from the derivative of the equations; NaN where undefined.")
      .def_property_readonly("r", [](const zp::Response& r) { return array_of(r.real); }, "Impedance: R, ohms.")
      .def_property_readonly("x", [](const zp::Response& r) { return array_of(r.imag); }, "Impedance: X, ohms.")
      .def_readonly("inaccurate_points", &zp::Response::inaccurate_points,
                    "Points whose digits no solve could vouch for (ill-conditioned equations).")
      .def_property_readonly("z", &impedances, "Impedance: Z = R + jX, complex ohms.")
      .def("table", [](const zp::Response& r) { return r.table_rows; },
           "ZENTA's table rows of the run, as its pri (prf, prz, spe pri) prints them.")
      .def("_repr_svg_", [](const zp::Response& r) { return zp::report_svg(report_of(r)); },
           "zentaplot's SVG page of the run.")
      .def("_repr_html_", [](const zp::Response& r) { return zp::report_html(report_of(r)); },
           "zentaplot's HTML report of the run.")
      .def("__len__", [](const zp::Response& r) { return r.freq.size(); }, "The number of points.");
}

}  // namespace zpy
