// The waveform's tables and plots: spectrum, time waveform and envelope, on the current
// output unit, and the reconstruction of the waveform from its coefficients.
#pragma once

namespace sigshape {

struct Program;
struct TimeLists;
struct WaveformRecord;

enum OutputKind : int { kTable = 1, kPlot = 2 };
enum Quantity : int { kSpectrum = 1, kTimeWaveform = 2, kEnvelope = 3 };

// pri/plo with spe, tim or env. Returns false when the input ended in a plot dialogue.
bool print_or_plot(Program& program, int output_kind, int quantity);

// The waveform at wave.time_cursor from the polar tables; `start_frequency` is 0 for a
// video waveform and low frequency - line spacing for an AM waveform. Lines whose
// magnitude is below 1.0E-5 are left out.
double sample_waveform(const WaveformRecord& wave, double start_frequency);
// The same at times[0..count), into values: each value as sample_waveform gives it.
void sample_waveform_at(const WaveformRecord& wave, double start_frequency, const double* times, int count,
                        double* values);
// The time lists of a time waveform or envelope at the time limits' points, as the tables
// show them (the spinner on the screen as they are taken).
void compute_samples(Program& program, int quantity);

// 20 log10 of a magnitude truncated toward zero to hundredths; 0 for a magnitude of 0.
double spectrum_level(double magnitude);

// Value extremes of a time listing and the times at which they occur.
struct Extremes {
  double lowest = 1.0E18;
  double highest = -1.0E18;
  double time_of_lowest = 0.0;   // seconds: the last of equal minima
  double time_of_highest = 0.0;  // seconds: the first of equal maxima
};
Extremes find_extremes(const TimeLists& lists, int count);

}  // namespace sigshape
