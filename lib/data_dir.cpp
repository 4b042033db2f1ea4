// The suite's data directory, as installed beside the programs' bin directory.
#include "lib/data_dir.h"

#include <climits>

#include <unistd.h>

// Set by the build: the data directory relative to the programs' bin directory (or
// absolute where the installer chose absolute directories).
#ifndef ZENTA_DATA_DIR
#define ZENTA_DATA_DIR "../share/zenta"
#endif

namespace zt {

std::string running_program_directory() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string p(path, static_cast<std::size_t>(n));
  std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

std::string installed_data_file(std::string_view name) {
  constexpr std::string_view kDataDir = ZENTA_DATA_DIR;
  std::string dir;
  if (kDataDir.starts_with('/')) {
    dir = kDataDir;
  } else {
    const std::string bin = running_program_directory();
    if (bin.empty()) return {};
    dir = bin + "/" + std::string(kDataDir);
  }
  return dir + "/" + std::string(name);
}

}  // namespace zt
