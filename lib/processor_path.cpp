// The processor path: what this processor has, found once, and what a test has set.
#include "lib/processor_path.h"

namespace zt {

namespace {

ProcessorPath chosen_path = ProcessorPath::automatic;  // set_processor_path's choice
ProcessorPath fastest = ProcessorPath::automatic;      // automatic until first looked up

ProcessorPath fastest_path() {
  if (fastest == ProcessorPath::automatic) {
    fastest = ProcessorPath::portable;
#if ZT_X86_64
    // Rows of at most 41 columns and blocks of 16 angles gain nothing from 512-bit
    // vectors: a processor with AVX-512 runs the AVX2 forms.
    if (__builtin_cpu_supports("avx2")) fastest = ProcessorPath::avx2;
#endif
  }
  return fastest;
}

}  // namespace

bool processor_path_available(ProcessorPath path) {
  switch (path) {
    case ProcessorPath::automatic:
    case ProcessorPath::portable:
      return true;
    case ProcessorPath::avx2:
      return fastest_path() == ProcessorPath::avx2;
  }
  return false;
}

bool set_processor_path(ProcessorPath path) {
  if (!processor_path_available(path)) return false;
  chosen_path = path;
  return true;
}

ProcessorPath processor_path() { return chosen_path == ProcessorPath::automatic ? fastest_path() : chosen_path; }

}  // namespace zt
