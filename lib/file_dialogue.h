// File-name entry and the disk dialogues shared by the circuit and waveform programs:
// the name check and path, and the reading and writing dialogue with its questions.
#pragma once
#include <array>
#include <fstream>
#include <string>
#include <string_view>

namespace zt {

struct Console;

constexpr std::string_view kExtensionList = ".ZCI.ZSN.ZWF";  // kind k: characters 4k-3 to 4k
constexpr int kCircuitFile = 1;
constexpr int kSolutionFile = 2;
constexpr int kWaveformFile = 3;
constexpr int kReading = 0;
constexpr int kWriting = 1;
// The operation code of a dialogue: 100*(kind-1) + 10*direction + given (0, 10, 100, 110,
// 200, 210, each plus 1 when word 2 names the file).
constexpr int dialogue_code(int kind, int direction, bool given) {
  return 100 * (kind - 1) + 10 * direction + (given ? 1 : 0);
}
constexpr int kNameRejected = -1;   // status: name refused (message written) or input ended
constexpr std::size_t kFileNameWidth = 8;

// What differs between the programs.
struct FileDialogue {
  std::array<std::string, 3> kind_names{" Circuit", "Solution", "Waveform"};  // per file kind
  std::string name_suffix = "...cancelled";      // ends the two name messages
  std::string current_name = std::string(8, ' ');  // offered for circuit files when not blank
  std::string directory = std::string(48, ' ');    // drive and directory prefix, blank = here
  bool offers_current_name = true;               // the circuit program offers it; waveform not
};

// The outcome of a dialogue: a path to read from (opened) or to write to (confirmed).
struct DataFile {
  int status = 0;           // 0 ready, kNameRejected, or errno of the failed open
  int kind = 0;             // 1 circuit, 2 solution, 3 waveform
  int direction = 0;        // kReading or kWriting
  std::string name;         // the 8-column name, folded to upper case
  std::string path;         // directory + name + extension
  std::ifstream input;      // open when reading succeeded
};

// Validates the 8-column name (folding lower case in place) and builds the full path.
// Returns 0, or kNameRejected after writing " No filename entered" or
// " Improper character in name" with the dialogue's suffix.
int build_file_path(Console& con, const FileDialogue& dialogue, int kind, std::string& name, std::string& path);

// Runs the dialogue of operation code 100*(kind-1) + 10*direction + given. When given is 1
// the name is the first 8 columns of `word2`; otherwise it is asked and the answer is
// left in `word2` (48 columns). For reading, the file is opened on file.input; for
// writing, the path is only decided (an existing file after the Over-Write question):
// write it with write_file_safely (lib/safe_write.h). Returns file.status. At end of input it returns
// kNameRejected without a message (the caller sees con.input_ended).
int open_data_file(Console& con, const FileDialogue& dialogue, int code, std::string& word2, DataFile& file);

// After an empty line, "Disk operations ERROR...code =" with the status in I5, then the cancel.
void report_disk_error(Console& con, int status);
// Ends an open line with a blank record and writes "  Disk Operation cancelled".
void cancel_disk_operation(Console& con);

}  // namespace zt
