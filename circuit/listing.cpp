// The page loop shared by the circuit program's listings.
#include "circuit/listing.h"

#include "circuit/commands.h"
#include "circuit/program.h"

namespace zenta {

void write_paged_listing(Program& p, int total_lines, int mode, const PageTopFn& page_top, const RowFn& row) {
  zt::setup_pages(p.pages, total_lines, p.state.page_length, p.state.top_margin);
  for (;;) {
    page_top(p, p.pages.current_page);
    for (int line = p.pages.first_line; line <= p.pages.last_line; ++line) row(p, line);
    zt::end_page(p.con, p.pages, mode, p.config.plot_frame, kCircuitFillReserve);
    if (p.pages.current_page >= p.pages.total_pages) return;
    continue_page(p);
  }
}

}  // namespace zenta
