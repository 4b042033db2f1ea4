// The page furniture of every listing of the circuit program (branch list, results tables
// and plots): the page loop, the results header on a first page, and the continuation line.
#pragma once
#include <functional>

namespace zenta {

struct Program;

// The circuit program keeps three lines of a page for the header and three of a last
// page for the footer's place.
constexpr int kCircuitFirstPageReserve = 3;
constexpr int kCircuitFillReserve = 3;

// Writes the top of a page: page is program.pages.current_page (1 for the first page, where
// the results header usually goes). Everything it writes is on the current output unit.
using PageTopFn = std::function<void(Program& program, int page)>;
// Writes body line `line` (1 to total_lines) as one complete line.
using RowFn = std::function<void(Program& program, int line)>;

// The listing's pages (page length and top margin from program.state): for every page its
// top, the rows of its line range, the page end in `mode` (an OutputForm: 1 table, 2 plot
// with its lower frame, 0 spectrum without the frame) and, when more pages follow,
// continue_page. A listing of no lines still has one page.
void write_paged_listing(Program& program, int total_lines, int mode, const PageTopFn& page_top,
                         const RowFn& row);

// On page 1 only: the top margin on the printer and the results header.
void write_first_page_top(Program& program, int page);
// The header block: circuit name and stamp, remarks, node of solution and the current
// time, the open branches, an empty line.
void write_results_header(Program& program);
// Starts the next page of program.pages: on the printer the top margin and the line
// "<name> continued from Page nnn; Time is ..."; on the screen only the page count.
void continue_page(Program& program);

}  // namespace zenta
