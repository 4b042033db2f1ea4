// What one invocation shows, and its two pictures: the SVG page and the HTML report.
#pragma once
#include <string>

#include "zentaplot/data.h"
#include "zentaplot/plot.h"
#include "zentaplot/pz_output.h"
#include "zentaplot/sensitivity_output.h"
#include "zentaplot/tolerance_run.h"
#include "zentaplot/waveform.h"

namespace zp {

// How the plots show what they show (the options of that name).
struct PlotChoices {
  bool unwrap = false;     // --unwrap: phase continued past +-180 degrees
  bool db = false;         // --db: a waveform's line magnitudes in dB re 1 V
  bool log_z = false;      // --log-z: |Z| on a logarithmic axis
  bool log_delay = false;  // --log-delay: the group delay on a logarithmic axis
};

struct Report {
  bool has_circuit = false, has_response = false, has_time = false, has_waveform = false;
  CircuitInfo circuit;   // a circuit file was solved
  Response response;     // a solution file, or the circuit's run
  std::vector<Response> other_nodes;  // --node 1,4,7: the same run at the nodes after the first
  PlotChoices plot;
  TimeSeries time;       // the circuit's time response (--wave)
  Waveform waveform;     // a waveform file
  Rebuilt rebuilt;       // and the waveform rebuilt from it
  SensitivityReport sensitivity;  // the circuit's sensitivities (--sens)
  ToleranceBands bands;  // --worst and --mc: the level's bands over the response's points
  PoleZeroReport pole_zeros;  // --pz: the proved roots for the map and the section
};

// A negative voltage at 0 Hz as magnitude and 180 degrees (ZENTA's table prints the
// signed value with 0 degrees), so that |V| and the phase tell the same point everywhere.
void show_sign_at_dc(Response& response);
// The phase in degrees continued past +-180 (adding whole turns), for --unwrap.
void unwrap_phase(Response& response);

// The caution of a run with points whose digits no solve could vouch for.
std::string inaccurate_caution(const Response& response);

Page report_page(const Report& report);
// The panel of a time response or envelope, added to `page`.
void time_panel(const TimeSeries& time, Page& page);
std::string report_svg(const Report& report);
// One self-contained page (well-formed XHTML, inline SVG and CSS, no scripts, nothing
// fetched from elsewhere).
std::string report_html(const Report& report);

}  // namespace zp
