/*
 * Recurses through second_value down to zero, so any positive x yields 0.
 */
#include "tests/scripts/mutual_calls/shared.h"

int first_value(int x) { return x > 0 ? second_value(x - 1) : x; }
