#include "cli/cli_options.h"

#include <stdexcept>

#include "converter/output_naming.h"

namespace talvorin::cli {

namespace {

void set_setting(Options& options, const std::string& assignment) {
  const auto eq = assignment.find('=');
  if (eq == std::string::npos) throw std::invalid_argument("--set needs KEY=VALUE: " + assignment);
  const std::string key = assignment.substr(0, eq);
  if (!ConversionSettings::default_of(key)) throw std::invalid_argument("unknown setting: " + key);
  const std::string text = assignment.substr(eq + 1);
  auto value = ConversionSettings::parse(key, text);
  if (!value) throw std::invalid_argument("malformed value for " + key + ": " + text);
  // Outputs stay inside the output folder: a name that would lead out is refused here.
  if (const std::string why = unsafe_output_setting(key, text); !why.empty()) throw std::invalid_argument(why);
  options.settings[key] = *value;
}

// A settings file, read as the dialog's Import reads it, laid over the settings so far.
void import_settings(Options& options, const std::string& path) {
  SettingValues values = effective_settings(options);
  const SettingsFileReport report = SettingsFile::import_into(path, values);
  if (!report.ok) throw std::invalid_argument("Error importing settings: " + report.reason);
  options.settings = std::move(values);
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  Options options;
  bool only_files = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto next = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(arg + " needs a value");
      return args[++i];
    };
    if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
      options.files.push_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "-o" || arg == "--output") {
      options.output_dir = next();
    } else if (arg.rfind("--output=", 0) == 0) {
      options.output_dir = arg.substr(9);
    } else if (arg == "--set") {
      set_setting(options, next());
    } else if (arg.rfind("--set=", 0) == 0) {
      set_setting(options, arg.substr(6));
    } else if (arg == "--settings") {
      import_settings(options, next());
    } else if (arg.rfind("--settings=", 0) == 0) {
      import_settings(options, arg.substr(11));
    } else if (arg == "--export-settings") {
      options.export_settings = next();
    } else if (arg.rfind("--export-settings=", 0) == 0) {
      options.export_settings = arg.substr(18);
    } else if (arg == "--list-backends") {
      options.list_backends = true;
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else {
      throw std::invalid_argument("unknown option: " + arg);
    }
  }
  if (!options.export_settings.empty() && !options.files.empty())
    throw std::invalid_argument("--export-settings converts nothing: give it no input files");
  if (!options.help && !options.list_backends && options.export_settings.empty() && options.files.empty())
    throw std::invalid_argument("no input files");
  return options;
}

SettingValues effective_settings(const Options& options) {
  SettingValues values = SettingsFile::defaults();
  for (const auto& [key, value] : options.settings) values[key] = value;
  return values;
}

}  // namespace talvorin::cli
