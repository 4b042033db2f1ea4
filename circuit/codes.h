// The numeric codes of the circuit program that its files and screens depend on, named.
// Their values are fixed: solution files store the result kind and output form, and the
// circuit check is told by the edit mode what to do.
#pragma once

namespace zenta {

// What a print or plot request shows (`result_kind`, stored in solution files).
enum ResultKind : int {
  kNoResult = 0,
  kResponse = 1,           // frequency response over the sweep
  kImpedance = 2,          // impedance at the node of solution over the sweep
  kSpectrumResponse = 3,   // response to each waveform coefficient
  kTimeResponse = 4,       // that response rebuilt in time
  kEnvelopeResponse = 5,   // its envelope
};

// Kinds 1 and 2 run over the frequency sweep, 3 to 5 over the waveform's coefficients.
constexpr bool is_sweep_kind(int kind) { return kind <= kImpedance; }
constexpr bool is_waveform_kind(int kind) { return kind >= kSpectrumResponse; }
constexpr bool is_time_kind(int kind) { return kind >= kTimeResponse; }

// How results are shown (`output_form`, stored in solution files); also end_page's mode.
enum OutputForm : int {
  kNoForm = 0,  // "spe" alone: a plot without its lower frame
  kTable = 1,
  kPlot = 2,
};

// Which command ran the circuit check (`edit_mode`): it decides the check's steps.
enum EditMode : int {
  kListEntry = 0,        // new, add (and every prompt)
  kReadCircuit = 1,      // rea
  kNodeOfSolution = 2,   // nod
  kModifyBranch = 3,     // mod
  kOpenClose = 4,        // ope, clo
  kInsertDelete = -2,    // ins, del
};

}  // namespace zenta
