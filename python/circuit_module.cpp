// zenta.Circuit and the circuit analyses.
#include <memory>

#include "python/zenta_module.h"

namespace py = pybind11;

namespace zpy {

namespace {

// What a Python Circuit holds: the suite's circuit and what its file or entry said of it.
struct CircuitBox {
  zp::suite::Circuit circuit;
  zp::CircuitInfo info;
};

CircuitBox read_circuit(const std::string& path) {
  CircuitBox box;
  std::string message = zp::suite::load_circuit(path, box.circuit, box.info);
  if (!message.empty()) raise_error(message);
  return box;
}

}  // namespace

zp::suite::Circuit& circuit_of(py::handle circuit) {
  if (!py::isinstance<CircuitBox>(circuit)) throw py::type_error("a zenta.Circuit is needed");
  auto& box = circuit.cast<CircuitBox&>();
  if (!box.circuit.program) raise_error("the circuit has no branches");
  return box.circuit;
}

void add_circuits(py::module_& m) {
  py::class_<CircuitBox>(m, "Circuit", "A circuit as ZENTA holds it.")
      .def_property_readonly("name", [](const CircuitBox& b) { return b.info.name; }, "The circuit's name.")
      .def_property_readonly("node_count", [](const CircuitBox& b) { return b.info.node_count; },
                             "The number of nodes.");
  m.def("read_circuit", &read_circuit, py::arg("path"), "Reads and checks a circuit file (.ZCI) as ZENTA's rea does.");
}

}  // namespace zpy
