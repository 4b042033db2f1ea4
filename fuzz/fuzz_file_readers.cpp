// The readers of the suite's files on arbitrary bytes: the first byte picks the reader.
// A refused file must leave the record it would fill untouched.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "circuit/circuit_files.h"
#include "config/config_check.h"
#include "config/config_file.h"
#include "lib/waveform_file.h"

// Plants a sentinel in one field of a record, parses the bytes after the first into it, and aborts
// if a refusal changed that field. The records are static, so their other fields carry over from
// earlier inputs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::istringstream in(text);
  switch (data[0] % 4) {
    case 0: {
      std::array<std::string, zcfg::kFileLines> lines;
      std::string line;
      // Lines the input lacks stay empty, and lines beyond kFileLines are never read.
      for (std::string& l : lines) {
        if (std::getline(in, line)) l = line;
      }
      static zcfg::Configuration config;
      config.caution_word = "sentinel";
      if (zcfg::parse_configuration(lines, config) != 0) {
        if (config.caution_word != "sentinel") std::abort();
      } else {
        std::string why;
        // Contents that parse may still be refused here, but only with a reason given.
        if (zcfg::check_configuration(config, why) != 0 && why.empty()) std::abort();
      }
      break;
    }
    case 1: {
      static zenta::CircuitFile circuit;
      circuit.table.count = -7;
      if (zenta::parse_circuit_file(in, circuit) != 0) {
        if (circuit.table.count != -7) std::abort();
      } else if (circuit.table.count < 1 || circuit.table.count > zenta::kBranchSlots) {
        std::abort();
      }
      break;
    }
    case 3: {
      static zt::WaveformFile wave;
      wave.coefficient_count = -7;
      if (zt::parse_waveform_file(in, wave) != 0) {
        if (wave.coefficient_count != -7) std::abort();
      } else if (wave.coefficient_count < 1 || wave.coefficient_count > 200) {
        std::abort();
      }
      break;
    }
    // Remainder 2 lands here, as with first byte 6; an accepted solution's count is not
    // range-checked.
    default: {
      static zenta::SolutionFile solution;
      solution.point_count = -7;
      if (zenta::parse_solution_file(in, solution) != 0 && solution.point_count != -7) std::abort();
      break;
    }
  }
  return 0;
}
