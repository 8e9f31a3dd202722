// The command line of talvorin-convert.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "converter/settings_file.h"

namespace talvorin::cli {

struct Options {
  std::string output_dir = ".";
  // Laid over the defaults: --settings files and --set values, the later winning.
  std::map<std::string, SettingValue> settings;
  std::string export_settings;  // a file to write the effective settings to, converting nothing
  bool list_backends = false;
  bool help = false;
  std::vector<std::string> files;
};

inline constexpr const char* kUsage =
    "usage: talvorin-convert [-o DIR] [--settings FILE.ini] [--set KEY=VALUE]... [--list-backends] FILE...\n"
    "       talvorin-convert [--settings FILE.ini] [--set KEY=VALUE]... --export-settings FILE.ini";

// Throws std::invalid_argument with the reason for a usage error.
Options parse_options(const std::vector<std::string>& args);

// Every setting as the run takes it: the defaults with options.settings laid over them.
SettingValues effective_settings(const Options& options);

}  // namespace talvorin::cli
