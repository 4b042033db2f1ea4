// The fixture's three files: first.cpp and second.cpp call each other; one_way.cpp calls
// first.cpp only.
#pragma once

int first_value(int x);
int second_value(int x);
int one_way_value(int x);
