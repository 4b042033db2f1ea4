// The suite's 8-bit texts as UTF-8.
#include "zentaplot/text.h"

namespace zp {

// Makes one pass over the bytes, each kept one giving one or two UTF-8 bytes: 0xe9 becomes 0xc3
// 0xa9.
std::string suite_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    // Where char is signed, 0xe9 would be negative and dropped below.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || (c >= 0x7f && c < 0xa0)) continue;
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

}  // namespace zp
