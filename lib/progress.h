// The progress line of a long computation: " Working!", then a turning character written
// over column 1 of the next line for each point, blanked when the work is done.
#pragma once

namespace zt {

struct Console;

void start_progress(Console& con);            // " Working!"
void show_progress(Console& con, int point);  // "|", "/", "-" or "\" by point mod 4
void clear_progress(Console& con);            // the line blanked over its first columns

}  // namespace zt
