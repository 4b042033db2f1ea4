// Waveform input of the circuit program: reading a waveform file (get, wav NAME) and the
// pause in which the user may run the waveform program (wav alone).
#pragma once
#include <istream>
#include <string>

namespace zenta {

struct Program;

// get, with or without a name; wav with a name reads, wav alone pauses.
void command_waveform(Program& program);

// Reads a whole waveform file from `in` and takes it over. A file that is not valid is
// refused with one message naming `path` and the line, and the old waveform stays.
// Returns true when the waveform was taken over.
bool read_waveform(Program& program, std::istream& in, const std::string& path);

}  // namespace zenta
