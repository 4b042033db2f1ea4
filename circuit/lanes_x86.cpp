// The AVX2 form of a batch's lane loops (lanes.h): the same loops, compiled for 256-bit
// vectors, one lane of each per table; no fused multiply-add, so the same bits.
#include "circuit/network_parts.h"

#if ZT_X86_64

#include "circuit/lanes.h"

namespace zenta::solver {

__attribute__((target("avx2"))) void stamp_lanes_avx2(BatchWork& w, const Rows& stamped, int injected_row) {
  lanes::stamp(w, stamped, injected_row);
}
__attribute__((target("avx2"))) void reduce_lanes_avx2(BatchWork& w, int nn, int* stop) { lanes::reduce(w, nn, stop); }
__attribute__((target("avx2"))) bool reduce_rows_avx2(BatchWork& w, int nn) { return lanes::reduce_by_rows(w, nn); }
__attribute__((target("avx2"))) unsigned screen_lanes_avx2(BatchWork& w, int nn, int s, unsigned going) {
  return lanes::screen(w, nn, s, going);
}

}  // namespace zenta::solver

#endif
