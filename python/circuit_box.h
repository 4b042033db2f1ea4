// What a Python zenta.Circuit holds, for the circuit and analysis files of the module.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "python/zenta_module.h"

namespace zpy {

// The suite's circuit, what its file or entry said of it, and the check's cautions. `info`
// is touched only with the GIL held, `circuit` only with `busy` held, the GIL released
// while it is waited for and while the suite works (with_circuit).
struct CircuitBox {
  zp::suite::Circuit circuit;
  zp::CircuitInfo info;
  std::shared_ptr<std::mutex> busy = std::make_shared<std::mutex>();  // held while an analysis runs
  std::string spice_map;  // read from a SPICE netlist: its names against the circuit's
};

// The circuit behind a Circuit, ready to be solved (zenta.Error if it has no branches).
CircuitBox& box_of(CircuitBox& box);

// Runs f() on the box's circuit, its lock held and the GIL released; f must not touch
// Python objects or box.info.
template <class F>
auto with_circuit(CircuitBox& box, F&& f) {
  pybind11::gil_scoped_release release;
  std::lock_guard<std::mutex> hold(*box.busy);
  return f();
}

// The analyses as methods of zenta.Circuit (analysis_module.cpp).
void add_analyses(pybind11::module_& m, pybind11::class_<CircuitBox>& circuit);

}  // namespace zpy

namespace zpy {

// The text of a sweep argument as ZENTA's fre takes it: "10,1M,-200", "dc", or a tuple
// (start, stop, points) of numbers, each written as text that ZENTA reads back to it.
std::string sweep_text(pybind11::handle fre);
// A number as text that ZENTA's entry reads back to the same double; zenta.Error if
// none (more digits than it reads, NaN, infinities). `what` names it in the message.
std::string number_text(const std::string& what, double value);

}  // namespace zpy
