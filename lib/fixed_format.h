// Fixed-column field writers (Iw, Fw.d, Ew.d, Aw, nX): pure functions that return
// the field's text; a number that does not fit is a row of asterisks.
#pragma once
#include <string>
#include <string_view>

namespace zt {

std::string format_i(long long value, int width);                 // Iw
std::string format_f(double value, int width, int decimals);      // Fw.d
// Ew.d: one nonzero digit before the point, d decimals, exponent "E+nn".
std::string format_e(double value, int width, int decimals);
std::string format_a(std::string_view text, int width);           // Aw: cut, or blanks in front
// The shortest text that reads back to the same double (the data files' form); "" for NaN.
std::string shortest_number(double value);
std::string blanks(int count);                                    // nX
std::string trim_right(std::string_view text);                    // text up to its last non-blank
std::string pad_right(std::string_view text, std::size_t width);  // blank-padded, or cut, to width
bool is_blank(std::string_view text);                             // nothing but blanks (or empty)
// A name as the programs keep it: cut or padded to `width`, lower-case letters folded up.
std::string folded_name(std::string_view text, std::size_t width);

}  // namespace zt
