// AM layout of a described waveform on its carrier, the rfc command, the conversion back
// to video, and the envelope of an AM waveform.
#include "waveform/rf_carrier.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "lib/console.h"
#include "lib/fast_trig.h"
#include "lib/fixed_format.h"
#include "waveform/program.h"
#include "waveform/shapes.h"

namespace sigshape {

namespace {

// Envelope lines smaller than this add nothing to the envelope.
constexpr double kSmallestEnvelopeLine = 1.0E-6;

}  // namespace

void to_am(WaveformRecord& w) {
  const int n = w.coefficient_count;
  const int h = half_count(w);
  const int m = half_less_one(w);
  w.low_frequency = w.carrier - m * w.line_spacing;
  w.high_frequency = w.carrier + m * w.line_spacing;
  const double mean = w.cosine[1];
  // Upward, so that the upper sideband overwrites the video harmonics H..N-2 it replaces.
  for (int k = 2; k <= h; ++k) {
    w.cosine[m + k] = w.cosine[k];
    w.sine[m + k] = w.sine[k];
  }
  // The lower sideband mirrors the copies just made about H, conjugated. Taken from H + j
  // rather than N - k: for an odd count N - k lies one entry above H + j.
  for (int j = 1; j <= m; ++j) {
    w.cosine[h - j] = w.cosine[h + j];
    w.sine[h - j] = -w.sine[h + j];
  }
  w.cosine[h] = 2.0 * mean;
  w.sine[h] = 0.0;
  // Above the upper sideband: entry N, and entry N - 1 as well for an odd count.
  for (int k = h + m + 1; k <= n; ++k) {
    w.cosine[k] = 0.0;
    w.sine[k] = 0.0;
  }
  update_polar(w);
}

void lay_out_spectrum(WaveformRecord& w) {
  w.samples_valid = false;
  if (w.carrier != 0.0) {
    to_am(w);  // the carrier set earlier puts every new description on it
    return;
  }
  w.low_frequency = 0.0;
  w.high_frequency = (w.coefficient_count - 1) * w.line_spacing;
  update_polar(w);
}

Refusal carrier_refusal(const WaveformRecord& w, double carrier) {
  if (carrier < 0.0) return Refusal::negative_carrier;
  if (w.cosine[1] == 0.0) return Refusal::no_waveform;
  if (carrier == 0.0) return video_refusal(w);
  // H line spacings: one more than the lowest sideband's distance from the carrier.
  if (carrier - half_count(w) * w.line_spacing < 0.0) return Refusal::carrier_too_low;
  return Refusal::none;
}

void set_carrier(WaveformRecord& w, double carrier) {
  if (w.carrier == 0.0) {
    w.carrier = carrier;
    lay_out_spectrum(w);
    return;
  }
  // Already AM: the spectrum moves with the carrier, the coefficients stay.
  const double shift = carrier - w.carrier;
  w.low_frequency += shift;
  w.high_frequency += shift;
  w.carrier = carrier;
  w.samples_valid = false;
}

Refusal video_refusal(const WaveformRecord& w) {
  // A video waveform has no sideband to keep: converting it would only halve its mean and
  // move its upper harmonics down to wrong frequencies.
  if (w.carrier == 0.0) return Refusal::no_rf_waveform;
  // One sideband of fewer than two lines would leave no harmonic, or not even the mean.
  if (half_count(w) < 2) return Refusal::too_few_lines;
  return Refusal::none;
}

void convert_to_video(WaveformRecord& w) {
  const int h = half_count(w);
  const int m = half_less_one(w);
  // Entry 1 receives the carrier, entries 2..H the upper sideband; the lower one is dropped.
  for (int k = 1; k <= h; ++k) {
    w.cosine[k] = w.cosine[m + k];
    w.sine[k] = w.sine[m + k];
    w.magnitude[k] = w.magnitude[m + k];
    w.phase[k] = w.phase[m + k];
    w.cosine[m + k] = 0.0;
    w.sine[m + k] = 0.0;
    w.magnitude[m + k] = 0.0;
    w.phase[m + k] = 0.0;
  }
  // The carrier line held twice the mean value.
  w.cosine[1] *= 0.5;
  w.magnitude[1] *= 0.5;
  w.coefficient_count = h;
  w.carrier = 0.0;
  w.low_frequency = 0.0;
  w.high_frequency = (w.coefficient_count - 1) * w.line_spacing;
  w.samples_valid = false;
}

void rfc_command(Program& p) {
  WaveformRecord& w = p.wave;
  zt::screen_open(p.con, " RF Carrier [Hz] : ");
  double carrier = 0.0, unused2 = 0.0, unused3 = 0.0;
  if (!read_line_values(p, carrier, unused2, unused3)) return;
  const Refusal refusal = carrier_refusal(w, carrier);
  // The conversion's own refusals are said by to_video.
  if (carrier == 0.0 && w.cosine[1] != 0.0) {
    to_video(p);
    return;
  }
  if (refusal != Refusal::none) {
    const RefusalText text = refusal_text(refusal);
    const std::string suffix = refusal == Refusal::negative_carrier ? p.con.reenter_suffix : "";
    zt::screen_message(p.con, " " + std::string(text.line) + suffix);
    if (!text.continuation.empty()) zt::screen_text(p.con, std::string(text.continuation));
    return;
  }
  set_carrier(w, carrier);
}

void to_video(Program& p) {
  WaveformRecord& w = p.wave;
  if (const Refusal refusal = video_refusal(w); refusal != Refusal::none) {
    zt::screen_message(p.con, " " + std::string(refusal_text(refusal).line));
    return;
  }
  zt::screen_message(p.con, "Zero Carrier entered, indicating conversion from RF Waveform to Video; this");
  zt::screen_text(p.con, "will result in Video waveform having the same number of coefficients as _one_");
  zt::screen_open(p.con, " sideband.  Do you wish to proceed with conversion? [y/N] ");
  if (!zt::read_yes_no(p.con, false)) return;
  convert_to_video(w);
  zt::screen_message(p.con, "RF to Video conversion complete; number of coefficients =" +
                                zt::format_i(w.coefficient_count, 4));
}

void prepare_envelope(WaveformRecord& w) {
  if (w.carrier == 0.0) return;
  const int h = half_count(w);
  w.envelope_magnitude[1] = 0.5 * w.magnitude[h];
  w.envelope_phase[1] = w.phase[h];
  for (int j = 1; j <= half_less_one(w); ++j) {
    // Upper sideband j plus the conjugate of lower sideband j: twice the video harmonic.
    // The lower one is at H - j, which is N - k only for an even count.
    const int k = h + j;
    const int mirror = h - j;
    const double re = w.magnitude[k] * std::cos(w.phase[k]) + w.magnitude[mirror] * std::cos(-w.phase[mirror]);
    const double im = w.magnitude[k] * std::sin(w.phase[k]) + w.magnitude[mirror] * std::sin(-w.phase[mirror]);
    const int line = j + 1;
    w.envelope_magnitude[line] = 0.5 * std::sqrt(re * re + im * im);
    w.envelope_phase[line] = re == 0.0 ? 0.0 : std::atan2(im, re);
  }
}

double sample_envelope(const WaveformRecord& w) {
  double value = 0.0;
  sample_envelope_at(w, &w.time_cursor, 1, &value);
  return value;
}

void sample_envelope_at(const WaveformRecord& w, const double* times, int count, double* values) {
  // Line j + 2 at (j + 1) line spacings: angle ((2 pi f) t + its phase) + the first line's
  // phase, magnitude as a single-precision number; the lines too small to add are left out.
  const int lines = std::max(half_count(w) - 1, 0);
  std::array<double, kMaxEnvelope> frequency{}, phase{}, magnitude{};
  int terms = 0;
  double f = 0.0;
  for (int j = 0; j < lines; ++j) {
    f += w.line_spacing;
    if (std::fabs(w.envelope_magnitude[j + 2]) < kSmallestEnvelopeLine) continue;
    frequency[terms] = w.two_pi * f;
    phase[terms] = w.envelope_phase[j + 2];
    magnitude[terms] = static_cast<float>(w.envelope_magnitude[j + 2]);
    ++terms;
  }
  const zt::CosineTerms sum{frequency.data(), phase.data(), magnitude.data(), terms, w.envelope_magnitude[1],
                            w.envelope_phase[1]};
  zt::cos_sums_shifted_last(times, count, sum, values);
}

}  // namespace sigshape
