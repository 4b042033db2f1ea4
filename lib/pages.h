// Page routines shared by every listing: printer blank lines, the page end with its
// footer, and the pagination state that decides which body lines go on which page.
#pragma once
#include <functional>
#include <string_view>

namespace zt {

struct Console;

struct Pagination {
  int lines_per_page = 51;  // body lines of a full page
  int margin = 3;           // top-and-bottom margin: empty lines on the printer
  int total_lines = 0;      // body lines of the whole listing
  int total_pages = 0;
  int current_page = 1;     // from 1
  int first_line = 1;       // body lines (from 1) on the current page
  int last_line = 0;
  int more_to_come = 0;     // 1 while the current page is full and more lines follow
};

// Page set-up: the first page keeps `first_page_reserve` lines for the header (3 in the
// circuit program, 2 in the waveform program), so it holds lines per page - reserve body
// lines; total pages = (total + reserve - 1) div lines per page + 1.
void setup_pages(Pagination& pages, int total_lines, int lines_per_page, int margin, int first_page_reserve = 3);

// Empty lines when the current output unit is the printer; nothing on the screen.
void skip_printer_lines(Console& con, int count);

// Finishes the page: mode 1 an empty line, mode 2 the plot's lower frame (left margin,
// " ", 12 blanks, " ", the frame line), mode 0 an empty line; then the fill lines of a last
// page, the footer "Page nnn of nnn" (not for a one-page listing on the screen) and the
// bottom margin. `fill_reserve` is 3 in the circuit program and 2 in the waveform program.
void end_page(Console& con, Pagination& pages, int mode, std::string_view frame_line, int fill_reserve);

// What a program's listings share: its page length and margins, the reserves, the plot
// frame that closes a plot page, and how a following page starts.
struct PageLayout {
  int lines_per_page = 51;     // body lines of a full page
  int top_margin = 3;          // empty printer lines at the top and bottom of a page
  int first_page_reserve = 3;  // lines of the first page kept for the results header
  int fill_reserve = 3;        // lines of a last page kept for the footer's place
  std::string_view frame_line;  // lower frame of a plot page
};

// Writes the top of page `page` (from 1) on the current output unit.
using PageTopFn = std::function<void(int page)>;
// Writes body line `line` (1 to total_lines) as one complete line.
using RowFn = std::function<void(int line)>;
// Starts the page after `pages.current_page` and counts it.
using NextPageFn = std::function<void()>;

// Sets up `pages` for total_lines body lines, then for every page: page_top, the rows of
// its line range, end_page in `mode` (1 table, 2 plot with its lower frame, 0 an empty line)
// and, when more pages follow, next_page. A listing of no lines still has one page.
void write_paged_listing(Console& con, Pagination& pages, const PageLayout& layout, int total_lines, int mode,
                         const PageTopFn& page_top, const RowFn& row, const NextPageFn& next_page);

}  // namespace zt
