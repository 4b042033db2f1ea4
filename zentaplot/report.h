// What one invocation shows, and its two pictures: the SVG page and the HTML report.
#pragma once
#include <string>

#include "zentaplot/data.h"
#include "zentaplot/plot.h"
#include "zentaplot/sensitivity_output.h"
#include "zentaplot/waveform.h"

namespace zp {

struct Report {
  bool has_circuit = false, has_response = false, has_time = false, has_waveform = false;
  CircuitInfo circuit;   // a circuit file was solved
  Response response;     // a solution file, or the circuit's run
  TimeSeries time;       // the circuit's time response (--wave)
  Waveform waveform;     // a waveform file
  Rebuilt rebuilt;       // and the waveform rebuilt from it
  SensitivityReport sensitivity;  // the circuit's sensitivities (--sens)
};

// The caution of a run with points whose digits no solve could vouch for.
std::string inaccurate_caution(const Response& response);

Page report_page(const Report& report);
std::string report_svg(const Report& report);
// One self-contained page (well-formed XHTML, inline SVG and CSS, no scripts, nothing
// fetched from elsewhere).
std::string report_html(const Report& report);

}  // namespace zp
