// The one form of a failed file operation, wherever it happens: the system's
// reason, then the path in quotes ("No such file or directory: '/in/a.txt'").
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

namespace talvorin {

inline std::runtime_error file_error(int error, const std::string& path) {
  return std::runtime_error(std::string(std::strerror(error)) + ": '" + path + "'");
}

}  // namespace talvorin
