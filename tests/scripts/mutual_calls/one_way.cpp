/*
 * Adds one to first_value's result: 3 gives 1, -2 gives -1.
 */
#include "tests/scripts/mutual_calls/shared.h"

int one_way_value(int x) { return first_value(x) + 1; }
