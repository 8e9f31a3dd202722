// Reading a whole file into memory.
#pragma once

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "common/file_error.h"

namespace talvorin {

// The whole file's bytes. Throws std::runtime_error with the system's reason and the
// path when it cannot be read.
inline std::string read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw file_error(errno, path);
  std::string bytes;
  in.seekg(0, std::ios::end);
  auto size = in.tellg();
  if (size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(bytes.data(), size);
    bytes.resize(static_cast<std::size_t>(in.gcount()));
  } else {
    in.clear();
    in.seekg(0);
    bytes.assign(std::istreambuf_iterator<char>(in), {});  // a pipe or /proc file has no size
  }
  if (in.bad()) throw file_error(errno, path);
  return bytes;
}

}  // namespace talvorin
