// AM layout of a described waveform on its carrier.
#include "waveform/rf_carrier.h"

#include "waveform/program.h"

namespace sigshape {

void to_am(WaveformRecord& w) {
  const int n = w.coefficient_count;
  const int h = w.half_count;
  const int m = w.half_less_one;
  w.low_frequency = w.carrier - m * w.line_spacing;
  w.high_frequency = w.carrier + m * w.line_spacing;
  const double mean = w.cosine[1];
  // Upward, so that the upper sideband overwrites the video harmonics H..N-2 it replaces.
  for (int k = 2; k <= h; ++k) {
    w.cosine[m + k] = w.cosine[k];
    w.sine[m + k] = w.sine[k];
  }
  for (int k = h + 1; k <= n - 1; ++k) {
    w.cosine[n - k] = w.cosine[k];
    w.sine[n - k] = -w.sine[k];
  }
  w.cosine[h] = 2.0 * mean;
  w.sine[h] = 0.0;
  w.cosine[n] = 0.0;
  w.sine[n] = 0.0;
  update_polar(w);
}

void rfc_command(Program& p) { zt::screen_text(p.con, "  RF carrier is not built yet"); }

}  // namespace sigshape
