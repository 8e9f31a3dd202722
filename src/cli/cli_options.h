// The command line of talvorin-convert.
#pragma once

#include <cstddef>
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
  std::size_t jobs = 0;            // conversions at once; 0: one per CPU
  std::string files_from;          // a file list to read more inputs from ("-": standard input)
  bool nul_separated = false;      // the list's names end with NUL, not a line break
  bool json = false;               // standard output as JSON lines
  std::vector<std::string> files;  // as given, before those of the list
};

inline constexpr const char* kUsage =
    "usage: talvorin-convert [-o DIR] [-j N] [--json] [--settings FILE.ini] [--set KEY=VALUE]... [--list-backends]\n"
    "                        [--files-from LIST [-0]] FILE...\n"
    "       talvorin-convert [--settings FILE.ini] [--set KEY=VALUE]... --export-settings FILE.ini";

// Throws std::invalid_argument with the reason for a usage error.
Options parse_options(const std::vector<std::string>& args);

// The conversions to run at once: options.jobs, or one per CPU this process may use.
std::size_t jobs_to_run(const Options& options);

// Every setting as the run takes it: the defaults with options.settings laid over them.
SettingValues effective_settings(const Options& options);

}  // namespace talvorin::cli
