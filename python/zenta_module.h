// The Python module's own parts: its error, the circuit behind a Python Circuit, and the
// functions that add each group of names to the module.
#pragma once
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "zentaplot/suite.h"

namespace zpy {

// Raises zenta.Error (a ValueError) with the suite's message.
[[noreturn]] void raise_error(const std::string& message);
// The exception type zenta.Error, made once by the module.
pybind11::handle error_type();

// The suite's circuit behind a Python zenta.Circuit, ready to be solved (raises zenta.Error
// if it is not, and TypeError for anything but a Circuit).
zp::suite::Circuit& circuit_of(pybind11::handle circuit);

// A numpy copy of a column.
pybind11::array_t<double> array_of(const std::vector<double>& values);

// Each adds its names to the module, in this order: circuits first, since the waveform
// group adds time_response and envelope to zenta.Circuit.
void add_records(pybind11::module_& m);    // records.cpp: zenta.Response
void add_circuits(pybind11::module_& m);   // circuit_module.cpp
void add_waveforms(pybind11::module_& m);  // waveform_module.cpp

}  // namespace zpy
