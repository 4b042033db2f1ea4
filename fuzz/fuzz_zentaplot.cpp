// zentaplot from arbitrary bytes, in-process, in a scratch directory: the first line holds
// the arguments (blank-separated), the rest the bytes of the first file they name, then,
// after a form feed, those of the second (--wave). Everything after reading runs: the
// solution, the exact group delay, the SPICE netlist, CSV, SVG and HTML; a netlist (.CIR)
// read into a circuit file by --from-spice.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_scratch.h"
#include "zentaplot/cli.h"

namespace {

bool names_a_file(std::string_view word) {
  if (word.size() < 4) return false;
  std::string ext(word.substr(word.size() - 4));
  for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return ext == ".ZCI" || ext == ".ZSN" || ext == ".ZWF" || ext == ".CIR";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = text.find('\n');
  if (line_end == std::string_view::npos) return 0;
  const std::string_view line = text.substr(0, line_end);
  // A name with a directory in it could reach outside the scratch directory.
  if (line.find('/') != std::string_view::npos) return 0;
  std::vector<std::string> words;
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) words.emplace_back(line.substr(at, end - at));
    at = end + 1;
  }
  if (words.size() > 24) return 0;

  fuzzing::enter_scratch("");
  std::string_view contents = text.substr(line_end + 1);
  const std::size_t feed = contents.find('\f');
  const std::string_view first = contents.substr(0, feed);
  const std::string_view second = feed == std::string_view::npos ? std::string_view() : contents.substr(feed + 1);
  int files = 0;
  for (const std::string& word : words) {
    // An option's value may follow its "=" (--wave=W.ZWF).
    const std::size_t equals = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
    const std::string name = equals == std::string::npos ? word : word.substr(equals + 1);
    if (!names_a_file(name) || files == 2) continue;
    const std::string_view bytes = files++ == 0 ? first : second;
    std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::vector<std::string_view> args(words.begin(), words.end());
  fuzzing::NullBuffer sink;
  std::ostream out(&sink);
  zp::run(args, out, out);
  return 0;
}
