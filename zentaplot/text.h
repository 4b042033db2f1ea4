// The suite's texts (remarks, names) as zentaplot writes them: the programs keep 8-bit
// bytes, the files zentaplot writes are UTF-8.
#pragma once
#include <string>
#include <string_view>

namespace zp {

// Each byte read as its Latin-1 character and written as UTF-8; control characters (C0,
// DEL and C1) are dropped, so that any byte string gives valid text for XML, HTML, CSV and
// SPICE comments.
std::string suite_text(std::string_view bytes);

}  // namespace zp
