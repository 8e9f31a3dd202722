/*
 * Turns a list of paths, from a file or standard input, into a vector. The overload taking a name
 * opens the source and passes the stream to the other one, which does all the parsing. A read
 * error just ends the parsing loop, so whoever supplies the stream has to check bad() afterwards,
 * as the named overload does.
 */
#include "cli/file_lists.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace talvorin::cli {

std::vector<std::string> read_file_list(std::istream& in, bool nul_separated) {
  std::vector<std::string> paths;
  for (std::string entry; std::getline(in, entry, nul_separated ? '\0' : '\n');) {
    // "a.txt\r" gives "a.txt"; a lone "\r" becomes empty and is then skipped.
    if (!nul_separated && !entry.empty() && entry.back() == '\r') entry.pop_back();
    if (!entry.empty()) paths.push_back(std::move(entry));
  }
  return paths;
}

std::vector<std::string> read_file_list(const std::string& source, bool nul_separated) {
  if (source == "-") {
    auto paths = read_file_list(std::cin, nul_separated);
    if (std::cin.bad()) throw std::invalid_argument("cannot read the file list on standard input");
    return paths;
  }
  std::error_code ec;
  // On Linux a folder can be opened for reading and fails only at the read, so it is refused
  // first.
  if (std::filesystem::is_directory(source, ec))
    throw std::invalid_argument("cannot read the file list " + source + ": it is a folder");
  std::ifstream in(source, std::ios::binary);
  if (!in) throw std::invalid_argument("cannot read the file list " + source + ": " + std::strerror(errno));
  auto paths = read_file_list(in, nul_separated);
  if (in.bad()) throw std::invalid_argument("cannot read the file list " + source + ": " + std::strerror(errno));
  return paths;
}

}  // namespace talvorin::cli
