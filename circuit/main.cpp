// ZENTA and MZENTA: the circuit program's session on the terminal or on piped input.
#include "circuit/program.h"
#include "lib/program_main.h"

int main() {
#ifdef ZENTA_COPROCESSOR
  constexpr bool coprocessor = true;
#else
  constexpr bool coprocessor = false;
#endif
  return zt::program_main<zenta::Program, zenta::run>(coprocessor);
}
