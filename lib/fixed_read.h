// Reading fixed-column numeric fields of the programs' own files: blanks are not
// significant, an all-blank field reads as zero, anything else that is not a number fails.
#pragma once
#include <string_view>

namespace zt {

bool read_i_field(std::string_view field, int& value);     // Iw
bool read_e_field(std::string_view field, double& value);  // Ew.d, Fw.d

}  // namespace zt
