/*
 * Doubles first_value, whose x <= 0 case ends the recursion; -3 gives -6.
 */
#include "tests/scripts/mutual_calls/shared.h"

int second_value(int x) { return 2 * first_value(x); }
