// The files installed with the programs (the help files), found from where the running
// program itself is.
#pragma once

#include <string>
#include <string_view>

namespace zt {

// Path of the installed copy of `name` in the suite's data directory. The directory is
// taken relative to the running program's own directory, so that an installed tree still
// works after a move or an install under another prefix. Empty when the program's own
// directory is unknown.
std::string installed_data_file(std::string_view name);

// The directory of the running program's own file (the suite's bin directory when
// installed); empty when it is unknown.
std::string running_program_directory();

}  // namespace zt
