// Whether a program's shared libraries are on this machine, told without starting it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace talvorin::backends {

// The first library that the program names as needed and that is in none of the
// places the dynamic loader searches, or nothing when all are there (or the file is
// not a 64-bit ELF program, which is left for its start to tell).
std::optional<std::string> missing_shared_library(const std::string& program);

// The folders a loader configuration file (/etc/ld.so.conf) names, with those of the
// files it includes, in order.
std::vector<std::string> configured_library_dirs(const std::string& conf_file);

}  // namespace talvorin::backends
