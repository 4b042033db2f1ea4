// The "Working!" line and its spinner, written over one screen line with "+" control.
#include "lib/progress.h"

#include <string>
#include <string_view>

#include "lib/console.h"

namespace zt {

namespace {

constexpr std::string_view kSpinner = "|/-\\";
constexpr std::string_view kBlankProgress = "+          ";  // "+" then ten blanks

}  // namespace

void start_progress(Console& con) { screen_text(con, " Working!"); }

void show_progress(Console& con, int point) {
  screen_line(con, std::string("+") + kSpinner[static_cast<std::size_t>(point % 4)]);
}

void clear_progress(Console& con) { screen_line(con, kBlankProgress); }

}  // namespace zt
