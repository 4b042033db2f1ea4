// zenta.Circuit and the circuit analyses.
#include "python/zenta_module.h"

namespace py = pybind11;

namespace zpy {

zp::suite::Circuit& circuit_of(py::handle) { raise_error("zenta.Circuit is not built yet"); }

void add_circuits(py::module_&) {}

}  // namespace zpy
