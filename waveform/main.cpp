// SIGSHAPE and MSIGSHAP: the waveform program's session on the terminal or on piped input.
#include "lib/program_main.h"
#include "waveform/program.h"

int main() {
#ifdef ZENTA_COPROCESSOR
  constexpr bool coprocessor = true;
#else
  constexpr bool coprocessor = false;
#endif
  return zt::program_main<sigshape::Program, sigshape::run>(coprocessor);
}
