// Waveforms, solution files and the time response.
#include "python/zenta_module.h"

namespace py = pybind11;

namespace zpy {

void add_waveforms(py::module_&) {}

}  // namespace zpy
