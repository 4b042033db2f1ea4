// Pages, results header and continuation line of the waveform program's listings.
#include "waveform/listing.h"

#include <string>

#include "lib/console.h"
#include "lib/eng_number.h"
#include "lib/fixed_format.h"
#include "lib/pages.h"
#include "lib/time_stamp.h"
#include "waveform/program.h"

namespace sigshape {

// The library's page loop passes only page and line numbers, so the lambdas add the program. They
// capture by reference and must not outlive this call.
void write_paged_listing(Program& p, int total_lines, int mode, const PageTopFn& page_top, const RowFn& row) {
  const zt::PageLayout layout{p.state.lines_per_page, p.state.top_margin, kWaveformFirstPageReserve,
                              kWaveformFillReserve, kPlotBorder};
  zt::write_paged_listing(
      p.con, p.pages, layout, total_lines, mode, [&](int page) { page_top(p, page); },
      [&](int line) { row(p, line); }, [&] { continue_page(p); });
}

void write_first_page_top(Program& p, int page) {
  // A later page has already had its margin and heading from continue_page, which runs before the
  // page's top is written.
  if (page != 1) return;
  zt::skip_printer_lines(p.con, p.state.top_margin);
  write_results_header(p);
}

void write_results_header(Program& p) {
  zt::Console& con = p.con;
  ProgramState& st = p.state;
  const WaveformRecord& w = p.wave;
  zt::write_margin(con);
  // The line stays open so that the creation stamp follows the name on it.
  zt::out_open(con, "Waveform filename: " + zt::pad_right(st.waveform_name, 8) + ", ");
  zt::write_time_stamp(con, zt::StampMode::created, st.creation_stamp, con.output_unit);

  zt::write_margin(con);
  zt::out_line(con, "Remarks: " + zt::pad_right(st.remark, 48));

  zt::write_margin(con);
  zt::out_open(con, "  Current");
  zt::TimeStamp now;
  zt::write_time_stamp(con, zt::StampMode::now, now, con.output_unit);

  zt::write_margin(con);
  // The count covers the whole table, not one sideband: with N = 200, an AM waveform has 99 lines
  // on each side of its carrier, and entry 200 is zero.
  std::string line = "Maximum Coefficients =" + zt::format_i(w.coefficient_count, 4) + ",  ";
  if (w.carrier == 0.0) {
    line += "Video Waveform";
  } else {
    line += "AM Waveform; RF Carrier =" + zt::format_eng_value(w.carrier, 5, zt::kStandardPrefixes) + "Hz";
  }
  zt::out_line(con, line);
  zt::out_line(con, " ");
}

void continue_page(Program& p) {
  zt::Console& con = p.con;
  zt::skip_printer_lines(con, p.pages.margin);
  if (con.output_unit == zt::kPrinter) {
    // Five blanks: the first is the carriage control.
    zt::out_line(con, zt::blanks(5) + zt::format_a(zt::pad_right(p.state.waveform_name, 8), 8) +
                          "...continued from Page" + zt::format_i(p.pages.current_page, 3));
    zt::out_line(con, " ");
  }
  // Counted on the screen too, and only after the heading has named the page just finished:
  // leaving page 1 prints 1, then page_top receives 2.
  ++p.pages.current_page;
}

}  // namespace sigshape
