// Page routines shared by every listing: page set-up, printer blank lines and the page end.
#include "lib/pages.h"

#include <string>

#include "lib/console.h"
#include "lib/fixed_format.h"

namespace zt {

namespace {

// The footer's record: its first blank is the carriage control.
constexpr int kFooterIndent = 58;

}  // namespace

void setup_pages(Pagination& pages, int total_lines, int lines_per_page, int margin, int first_page_reserve) {
  pages = Pagination{};
  pages.lines_per_page = lines_per_page;
  pages.margin = margin;
  pages.total_lines = total_lines;
  // Adding the reserve less 1 rounds the division up. With 51 lines per page and a reserve of 3,
  // 48 lines give 50 / 51 + 1 = 1 page and 49 lines give 51 / 51 + 1 = 2, the same limit at which
  // the test below sets more_to_come.
  pages.total_pages = (total_lines + first_page_reserve - 1) / lines_per_page + 1;
  pages.current_page = 1;
  pages.first_line = 1;
  if (total_lines > lines_per_page - first_page_reserve) {
    pages.last_line = lines_per_page - first_page_reserve;
    pages.more_to_come = 1;
  } else {
    pages.last_line = total_lines;
    pages.more_to_come = 0;
  }
}

void skip_printer_lines(Console& con, int count) {
  for (int i = 0; i < count; ++i)
    if (con.output_unit == kPrinter) out_line(con, " ");
}

void end_page(Console& con, Pagination& pages, int mode, std::string_view frame_line, int fill_reserve) {
  if (mode == 2) {
    write_margin(con);
    out_line(con, " " + blanks(12) + " " + format_a(pad_right(frame_line, 61), 61));
  } else {
    out_line(con, " ");
  }

  bool filled = false;
  if (pages.more_to_come != 1) {
    // Last page: empty lines that put its footer where a full page's footer stands.
    int fill = pages.current_page * pages.lines_per_page - pages.last_line - fill_reserve;
    // Without lines to fill, the range below still moves on and turns empty, which sets the flag
    // back to 0. With 60 lines, page 2 holds 49 to 60 and gets 102 - 60 - 3 = 39 fill lines.
    pages.more_to_come = 1;
    if (fill > 0) {
      pages.more_to_come = 0;
      skip_printer_lines(con, fill);
      filled = true;
    }
  }
  // Must follow the fill computation, which needs the last_line of the page being closed. With 120
  // lines the ranges run 1 to 48, 49 to 99, then 100 to 120, cut at the total.
  if (!filled) {
    pages.first_line = pages.last_line + 1;
    pages.last_line += pages.lines_per_page;
    if (pages.total_lines <= pages.last_line) {
      pages.last_line = pages.total_lines;
      pages.more_to_come = 0;
    }
  }

  if (!(con.output_unit == kScreen && pages.current_page == 1)) {
    out_line(con, " ");
    out_line(con, blanks(kFooterIndent) + "Page" + format_i(pages.current_page, 3) + " of" +
                      format_i(pages.total_pages, 3));
  }
  skip_printer_lines(con, pages.margin);
}

void write_paged_listing(Console& con, Pagination& pages, const PageLayout& layout, int total_lines, int mode,
                         const PageTopFn& page_top, const RowFn& row, const NextPageFn& next_page) {
  setup_pages(pages, total_lines, layout.lines_per_page, layout.top_margin, layout.first_page_reserve);
  for (;;) {
    page_top(pages.current_page);
    for (int line = pages.first_line; line <= pages.last_line; ++line) row(line);
    end_page(con, pages, mode, layout.frame_line, layout.fill_reserve);
    // The page count ends the loop, not more_to_come, so next_page has to raise current_page or
    // the loop would not end. It runs after end_page, whose fill and footer use the number of the
    // page just finished.
    if (pages.current_page >= pages.total_pages) return;
    next_page();
  }
}

}  // namespace zt
