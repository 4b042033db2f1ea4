// Branch entry helpers shared with the tests: type recognition from a branch name.
#pragma once
#include <string_view>

#include "config/config_file.h"

namespace zenta {

// Branch type 1..20 whose 3-letter, 2-letter or 1-letter code begins `name` (upper case),
// tried from type 20 down to 1; 0 when none matches.
int recognise_type(const zcfg::Configuration& config, std::string_view name);

}  // namespace zenta
