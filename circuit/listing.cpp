// The page loop, results header and continuation line of the circuit program's listings.
#include "circuit/listing.h"

#include "circuit/codes.h"
#include "circuit/program.h"
#include "lib/fixed_format.h"
#include "lib/pages.h"
#include "lib/time_stamp.h"

namespace zenta {

namespace {

// Open in the header's sense: not solved. A typed link still unresolved after the check
// keeps its source out of the solution as well.
bool switched_open(const BranchTable& t, int k) {
  const BranchRecord& b = t.slot[k];
  // A negative status means open for every branch type, so this test comes before the one that
  // reads status as a slot number.
  if (b.status < 0) return true;
  // For a dependent type, status is the slot of the controlling branch. With count 12, a status of
  // 12 names a real slot, while 15 points past the table and counts as open.
  return is_dependent_type(b.type_code) && b.status > t.count;
}

}  // namespace

void write_paged_listing(Program& p, int total_lines, int mode, const PageTopFn& page_top, const RowFn& row) {
  const zt::PageLayout layout{p.state.page_length, p.state.top_margin, kCircuitFirstPageReserve,
                              kCircuitFillReserve, p.config.plot_frame};
  // The lambdas capture p, page_top and row by reference, so they must not be kept or called after
  // this call returns.
  zt::write_paged_listing(
      p.con, p.pages, layout, total_lines, mode, [&](int page) { page_top(p, page); },
      [&](int line) { row(p, line); }, [&] { continue_page(p); });
}

void write_first_page_top(Program& p, int page) {
  // Later pages get their top line from continue_page instead, so a page top built on this
  // function adds nothing there.
  if (page != 1) return;
  zt::skip_printer_lines(p.con, p.state.top_margin);
  write_results_header(p);
}

void write_results_header(Program& p) {
  zt::Console& con = p.con;
  ProgramState& st = p.state;
  zt::write_margin(con);
  zt::out_open(con, "Circuit filename: " + zt::trim_right(st.circuit_name) + ", ");
  zt::write_time_stamp(con, zt::StampMode::created, st.time_stamp, con.output_unit);

  zt::write_margin(con);
  zt::out_line(con, "Remarks: " + zt::pad_right(st.remarks, 48));

  zt::write_margin(con);
  zt::out_open(con, "Node of Solution =" + zt::format_i(st.node_of_solution, 3) + ",  Current");
  zt::TimeStamp now;
  zt::write_time_stamp(con, zt::StampMode::now, now, con.output_unit);

  zt::write_margin(con);
  // The wording and number come from the stored open_count, but the list below comes from a fresh
  // scan. Whatever sets open_count must count by the rule of switched_open, or the two disagree.
  if (st.open_count == 0) {
    zt::out_line(con, "No Branches Open");
  } else {
    zt::out_open(con, zt::format_i(st.open_count, 3) + " Open Branches: ");
    // Branch slots are numbered from 1 and count itself is included.
    for (int k = 1; k <= p.branches.count; ++k)
      if (switched_open(p.branches, k)) zt::out_open(con, zt::format_i(k, 3) + " ");
    zt::out_line(con, "");
  }
  zt::out_line(con, " ");
}

void continue_page(Program& p) {
  zt::Console& con = p.con;
  if (con.output_unit == zt::kScreen) {
    // The count must advance here too, since the early return skips the increment at the end.
    ++p.pages.current_page;
    return;
  }
  zt::skip_printer_lines(con, p.pages.margin);
  zt::write_margin(con);
  // current_page still holds the page just finished: at 2 the line names page 2, and the increment
  // below then makes it 3.
  zt::out_open(con, zt::pad_right(p.state.circuit_name, 8) + " continued from Page" +
                        zt::format_i(p.pages.current_page, 3) + "; ");
  zt::TimeStamp now;
  zt::write_time_stamp(con, zt::StampMode::now, now, con.output_unit);
  zt::out_line(con, " ");
  ++p.pages.current_page;
}

}  // namespace zenta
