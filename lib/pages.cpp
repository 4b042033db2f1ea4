// Placeholder until the page routines are built.
#include "lib/pages.h"

namespace zt {

void setup_pages(Pagination& pages, int total_lines, int lines_per_page, int margin) {
  pages = Pagination{};
  pages.total_lines = total_lines;
  pages.lines_per_page = lines_per_page;
  pages.margin = margin;
}
void skip_printer_lines(Console&, int) {}
void end_page(Console&, Pagination&, int, std::string_view, int) {}

}  // namespace zt
