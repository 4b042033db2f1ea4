// Engineering-number reading and writing on arbitrary 48- and 64-column text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/eng_number.h"
#include "lib/fixed_format.h"

// Cuts the input into fields and reads each as a number, then reads three values from the same
// text. It aborts on a value that is not finite or a formatted text of the wrong width.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  zt::LineBuffers buffers;
  buffers.input = zt::pad_right(text, zt::kInputLineWidth);
  zt::split_fields(buffers);
  for (const std::string& field : buffers.field) {
    if (field.size() != zt::kFieldWidth) std::abort();
    double v = zt::read_value(field, zt::kStandardPrefixes);
    // The reader's caps keep every value finite.
    if (!std::isfinite(v)) std::abort();
    for (int style : {4, 5, 6}) {
      std::string shown = zt::format_eng_value(v, style, zt::kStandardPrefixes);
      // The width is the style plus 5: style 4 must give 9 columns and style 6 gives 11.
      if (shown.size() != static_cast<std::size_t>(style + 5)) std::abort();
    }
    // The result is dropped; the call only has to return normally.
    zt::read_integer_field(field, zt::kStandardPrefixes);
  }
  double a = 0, b = 0, c = 0;
  zt::read_three_values(zt::pad_right(text, zt::kFieldWidth), zt::kStandardPrefixes, buffers, a, b, c);
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) std::abort();
  return 0;
}
