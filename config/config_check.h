// The checks a configuration file's contents must pass beyond their layout.
#pragma once
#include <string>

#include "config/config_file.h"

namespace zcfg {

// Returns 0 when `config` is sound, else the file line (49-51) at fault with `why` set.
int check_configuration(const Configuration& config, std::string& why);

}  // namespace zcfg
