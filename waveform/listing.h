// The page loop of the waveform program's tables and plots, its results header and the
// continuation line of a following page.
#pragma once
#include <functional>
#include <string_view>

namespace sigshape {

struct Program;

// The waveform program keeps two lines of a page for its header, and two of a last page
// for the footer's place.
constexpr int kWaveformFirstPageReserve = 2;
constexpr int kWaveformFillReserve = 2;

// The frame of a plot, above its first row and below its last.
constexpr std::string_view kPlotBorder = "+---------+---------+---------+---------+---------+---------+";

// Writes the top of page `page` (program.pages.current_page) on the current output unit.
using PageTopFn = std::function<void(Program& program, int page)>;
// Writes body line `line` (1 to total_lines) as one complete line.
using RowFn = std::function<void(Program& program, int line)>;

// Sets up program.pages for total_lines body lines at program.state.lines_per_page, then
// for every page: page_top, its rows, end_page in `mode` (1 table, 2 plot with its lower
// border) and, when more pages follow, continue_page.
void write_paged_listing(Program& program, int total_lines, int mode, const PageTopFn& page_top, const RowFn& row);

// On page 1 only: the top margin on the printer and the results header.
void write_first_page_top(Program& program, int page);
// The header block: name and creation stamp, remark, current time, coefficient count and
// carrier, an empty line.
void write_results_header(Program& program);
// Top margin, and on the printer "<name>...continued from Page nnn"; next page number.
void continue_page(Program& program);

}  // namespace sigshape
