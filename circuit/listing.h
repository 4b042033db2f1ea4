// The page loop of every listing of the circuit program (branch list, results tables and
// plots): page set-up, each page's top, its body lines, the page end and the continuation.
#pragma once
#include <functional>

namespace zenta {

struct Program;

// The circuit program keeps three lines of a last page for the footer's place.
constexpr int kCircuitFillReserve = 3;

// Writes the top of a page: page is program.pages.current_page (1 for the first page, where
// the results header usually goes). Everything it writes is on the current output unit.
using PageTopFn = std::function<void(Program& program, int page)>;
// Writes body line `line` (1 to total_lines) as one complete line.
using RowFn = std::function<void(Program& program, int line)>;

// Sets up program.pages for total_lines body lines (page length and top margin from
// program.state), then for every page: page_top, the rows of its line range, end_page in
// `mode` (1 table, 2 plot with its lower frame, 0 spectrum without plot frame) and, when
// more pages follow, continue_page. A listing of no lines still has one page: its top,
// the page end and, on the printer, the fill lines and the footer.
void write_paged_listing(Program& program, int total_lines, int mode, const PageTopFn& page_top,
                         const RowFn& row);

}  // namespace zenta
