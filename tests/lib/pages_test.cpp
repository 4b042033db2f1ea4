// Page set-up and the page end: line ranges, fill lines, footer, frame, screen and printer.
#include "lib/pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "lib/console.h"
#include "lib/fixed_format.h"

namespace fs = std::filesystem;

namespace {

const std::string kFrame = "+---------+---------+---------+---------+---------+---------+";
const std::string kFooter1of1 = std::string(57, ' ') + "Page  1 of  1";

struct PagesFixture : ::testing::Test {
  std::ostringstream screen;
  zt::Console con;
  zt::Pagination pages;
  fs::path printer_file;

  void SetUp() override {
    con.screen = &screen;
    con.left_margin = 5;
    printer_file = fs::temp_directory_path() / ("zenta-pages-" + std::to_string(getpid()));
    fs::remove(printer_file);
    con.printer_path = printer_file.string();
  }
  void TearDown() override {
    zt::printer_off(con);
    fs::remove(printer_file);
  }
  void use_printer() {
    fs::remove(printer_file);
    ASSERT_TRUE(zt::printer_on(con));
    con.output_unit = zt::kPrinter;
  }
  std::string printed() {
    zt::printer_off(con);
    std::ifstream f(printer_file, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // The rows of the current page, then its end, as a listing writes them.
  void write_page(int mode = 1, int fill_reserve = 3) {
    for (int line = pages.first_line; line <= pages.last_line; ++line) zt::out_line(con, " row " + std::to_string(line));
    zt::end_page(con, pages, mode, kFrame, fill_reserve);
  }
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(SetupPages, TotalPagesAndFirstPage) {
  struct Case { int total, per_page, pages, last, more; };
  const Case cases[] = {
      {0, 51, 1, 0, 0},   {1, 51, 1, 1, 0},    {48, 51, 1, 48, 0}, {49, 51, 2, 48, 1},
      {99, 51, 2, 48, 1}, {100, 51, 3, 48, 1}, {200, 45, 5, 42, 1}, {42, 45, 1, 42, 0},
  };
  for (const Case& c : cases) {
    zt::Pagination p;
    p.current_page = 7;  // left over from an earlier listing
    zt::setup_pages(p, c.total, c.per_page, 3);
    EXPECT_EQ(p.total_pages, c.pages) << c.total << " at " << c.per_page;
    EXPECT_EQ(p.last_line, c.last) << c.total;
    EXPECT_EQ(p.more_to_come, c.more) << c.total;
    EXPECT_EQ(p.current_page, 1);
    EXPECT_EQ(p.first_line, 1);
    EXPECT_EQ(p.margin, 3);
  }
}

// The waveform program's first page keeps two lines for its header, not three.
TEST(SetupPages, FirstPageReserveOfTwo) {
  struct Case { int total, per_page, pages, last, more; };
  const Case cases[] = {
      {0, 50, 1, 0, 0},   {48, 50, 1, 48, 0}, {49, 50, 2, 48, 1}, {98, 50, 2, 48, 1},
      {99, 50, 3, 48, 1}, {200, 50, 5, 48, 1}, {42, 44, 1, 42, 0}, {43, 44, 2, 42, 1},
  };
  for (const Case& c : cases) {
    zt::Pagination p;
    zt::setup_pages(p, c.total, c.per_page, 3, 2);
    EXPECT_EQ(p.total_pages, c.pages) << c.total << " at " << c.per_page;
    EXPECT_EQ(p.last_line, c.last) << c.total;
    EXPECT_EQ(p.more_to_come, c.more) << c.total;
  }
}

// The line ranges that end_page hands out cover every line once, on exactly total_pages
// pages: the first page `reserve` lines short, every further page full.
TEST_F(PagesFixture, RangesCoverEveryLineOnTheAnnouncedPages) {
  for (int reserve : {2, 3}) {
    for (int per_page : {44, 45, 50, 51, 55}) {
      for (int total = 0; total <= 204; ++total) {
        zt::setup_pages(pages, total, per_page, 3, reserve);
        int next = 1, page_count = 0;
        for (;;) {
          ++page_count;
          ASSERT_EQ(pages.first_line, next) << total << " at " << per_page;
          int size = pages.last_line - pages.first_line + 1;
          ASSERT_LE(size, page_count == 1 ? per_page - reserve : per_page);
          if (pages.last_line < total) {
            ASSERT_EQ(size, page_count == 1 ? per_page - reserve : per_page);
          }
          next = pages.last_line + 1;
          zt::end_page(con, pages, 1, kFrame, reserve);
          if (pages.current_page == pages.total_pages) break;
          ASSERT_LT(page_count, 10);
          ++pages.current_page;
        }
        EXPECT_EQ(next, total + 1) << total << " at " << per_page << " reserve " << reserve;
        EXPECT_EQ(page_count, pages.total_pages) << total << " at " << per_page << " reserve " << reserve;
      }
    }
  }
}

TEST_F(PagesFixture, OnePageOnTheScreenHasNoFooter) {
  zt::setup_pages(pages, 2, 51, 3);
  write_page();
  EXPECT_EQ(screen.str(), "row 1\nrow 2\n");
}

TEST_F(PagesFixture, SecondScreenPageHasItsFooterButNoFill) {
  zt::setup_pages(pages, 49, 51, 3);
  write_page();
  pages.current_page = 2;
  screen.str("");
  write_page();
  EXPECT_EQ(screen.str(), "\nrow 49\n\n\n" + std::string(57, ' ') + "Page  2 of  2");
}

// On the printer the last page's footer stands where a full page's footer stands.
TEST_F(PagesFixture, PrinterFooterAfterFillLines) {
  use_printer();
  zt::setup_pages(pages, 2, 51, 3);
  write_page();
  std::vector<std::string> short_page = lines_of(printed());

  use_printer();
  zt::setup_pages(pages, 48, 51, 3);
  write_page();
  std::vector<std::string> full_page = lines_of(printed());

  for (const auto* page : {&short_page, &full_page}) {
    ASSERT_EQ(page->size(), 48u + 1 + 1 + 1 + 3);  // rows or fill, empty line, empty line, footer, margin
    EXPECT_EQ((*page)[48], "");
    EXPECT_EQ((*page)[49], "");
    EXPECT_EQ((*page)[50], kFooter1of1);
    for (int i = 51; i < 54; ++i) EXPECT_EQ((*page)[i], "");
  }
  EXPECT_EQ(short_page[1], "row 2");
  for (int i = 2; i < 48; ++i) EXPECT_EQ(short_page[i], "") << i;
}

TEST_F(PagesFixture, PrinterLastPageOfMany) {
  use_printer();
  zt::setup_pages(pages, 49, 51, 3);
  write_page();
  pages.current_page = 2;
  write_page();
  std::vector<std::string> page = lines_of(printed());
  // Page 1: 48 rows, empty line, empty line, footer, margin. Page 2: one row and 50 fill lines
  // in place of a full page's 51 rows.
  ASSERT_EQ(page.size(), 54u + 51 + 1 + 1 + 1 + 3);
  EXPECT_EQ(page[50], std::string(57, ' ') + "Page  1 of  2");
  EXPECT_EQ(page[54], "row 49");
  EXPECT_EQ(page[54 + 51 + 2], std::string(57, ' ') + "Page  2 of  2");
}

TEST_F(PagesFixture, PageEndModes) {
  struct Case { int mode; std::string shown; };
  const Case cases[] = {
      {1, "row 1\n"},
      {0, "row 1\n"},
      {2, "row 1\n" + std::string(4 + 14, ' ') + kFrame},  // the margin's first blank is the control
  };
  for (const Case& c : cases) {
    screen.str("");
    con.screen_state = zt::LineState::fresh;
    zt::setup_pages(pages, 1, 51, 3);
    write_page(c.mode);
    EXPECT_EQ(screen.str(), c.shown) << "mode " << c.mode;
  }
}

// The waveform program keeps two lines of a last page instead of three.
TEST_F(PagesFixture, FillReserve) {
  for (int reserve : {2, 3}) {
    use_printer();
    zt::setup_pages(pages, 10, 51, 1);
    write_page(1, reserve);
    std::vector<std::string> page = lines_of(printed());
    EXPECT_EQ(page.size(), 10u + 1 + (51 - 10 - reserve) + 1 + 1 + 1) << reserve;
    EXPECT_EQ(page[page.size() - 2], kFooter1of1);
  }
}

TEST_F(PagesFixture, SkipPrinterLinesOnlyOnThePrinter) {
  zt::skip_printer_lines(con, 3);
  EXPECT_EQ(screen.str(), "");
  use_printer();
  zt::skip_printer_lines(con, 0);
  zt::skip_printer_lines(con, -2);
  zt::skip_printer_lines(con, 2);
  zt::out_line(con, " x");
  EXPECT_EQ(printed(), "\n\nx\n");
}

}  // namespace
