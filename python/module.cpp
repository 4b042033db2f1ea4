// The module `zenta`: the suite's circuits, analyses and waveforms for Python, over the same
// library layer as zentaplot, so that every number is the one the programs give.
#include <Python.h>

#include "python/zenta_module.h"

namespace py = pybind11;

namespace zpy {

namespace {
PyObject* g_error = nullptr;  // zenta.Error, owned by the module from its creation on
}

py::handle error_type() { return g_error; }

void raise_error(const std::string& message) {
  PyErr_SetString(g_error, message.c_str());
  throw py::error_already_set();
}

}  // namespace zpy

PYBIND11_MODULE(zenta, m) {
  m.doc() =
      "The ZENTA suite's small-signal AC analysis for Python: circuits read from .ZCI files or\n"
      "built branch by branch, solved over a sweep as ZENTA solves them (voltage, dB, phase,\n"
      "group delay, the exact group delay, impedance), sensitivities, tolerances (worst case,\n"
      "Monte Carlo, yield), poles and zeros, time responses, and SIGSHAPE's waveforms.\n"
      "Results are numpy arrays. Bad input raises zenta.Error (a ValueError) with the suite's\n"
      "message.";
  zpy::g_error = PyErr_NewExceptionWithDoc("zenta.Error", "A refusal by the suite, with its message.",
                                           PyExc_ValueError, nullptr);
  if (zpy::g_error == nullptr) throw py::error_already_set();
  m.attr("Error") = py::handle(zpy::g_error);
  zpy::add_records(m);
  zpy::add_circuits(m);
  zpy::add_waveforms(m);
}
