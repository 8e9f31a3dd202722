// The command line of talvorin-convert.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "converter/settings.h"

namespace talvorin::cli {

struct Options {
  std::string output_dir = ".";
  std::map<std::string, SettingValue> settings;
  bool list_backends = false;
  bool help = false;
  std::vector<std::string> files;
};

inline constexpr const char* kUsage =
    "usage: talvorin-convert [-o DIR] [--set KEY=VALUE]... [--list-backends] FILE...";

// Throws std::invalid_argument with the reason for a usage error.
Options parse_options(const std::vector<std::string>& args);

}  // namespace talvorin::cli
