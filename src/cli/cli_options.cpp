/*
 * Turns command-line arguments into Options and answers two questions about them: how many jobs to
 * run and which settings apply. parse_options walks the arguments once from left to right, so
 * settings given later overlay earlier ones, and checks combinations only after the walk, when the
 * order of options no longer matters. Bad input is reported by throwing std::invalid_argument with
 * a text for the user. options.settings holds only overrides until a settings file is imported;
 * effective_settings lays it over the defaults.
 */
#include "cli/cli_options.h"

#include <sched.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "converter/output_naming.h"

namespace talvorin::cli {

namespace {

void set_setting(Options& options, const std::string& assignment) {
  // Only the first '=' separates, so a value may contain more of them: "a=b=c" is key "a" with
  // value "b=c".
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
  // Starts from the full set, so after an import options.settings holds the defaults too. The work
  // is done on a copy, and a failed import leaves the options as they were.
  SettingValues values = effective_settings(options);
  const SettingsFileReport report = SettingsFile::import_into(path, values);
  if (!report.ok) throw std::invalid_argument("Error importing settings: " + report.reason);
  options.settings = std::move(values);
}

std::size_t parse_jobs(const std::string& text) {
  std::size_t used = 0;
  unsigned long jobs = 0;
  try {
    jobs = std::stoul(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // Far more lanes than files or cores only cost threads.
  constexpr unsigned long kMostJobs = 256;
  // std::stoul stops at the first character it cannot use, so "4x" leaves used at 1 against a size
  // of 2 and is refused. It also accepts signs and would wrap "-1" round to a huge number, hence
  // the sign test. Empty text throws above and sets used to 0, which ends this condition before
  // text[0] is read.
  if (used == 0 || used != text.size() || jobs < 1 || jobs > kMostJobs || text[0] == '-' || text[0] == '+')
    throw std::invalid_argument("--jobs needs a number from 1 to " + std::to_string(kMostJobs) + ": " + text);
  return jobs;
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  Options options;
  bool only_files = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Advances i, so the loop skips the value it returns. The value is taken whatever it looks
    // like: "-o --json" names a folder "--json".
    auto next = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(arg + " needs a value");
      return args[++i];
    };
    // An empty argument and a lone "-" count as file names, and so does everything after "--".
    if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
      options.files.push_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "-o" || arg == "--output") {
      options.output_dir = next();
    } else if (arg.rfind("--output=", 0) == 0) {
      // The number is the length of the prefix, here the nine characters of "--output="; the other
      // joined forms below work alike and must change with their prefixes.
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
    } else if (arg == "-j" || arg == "--jobs") {
      options.jobs = parse_jobs(next());
    } else if (arg.rfind("--jobs=", 0) == 0) {
      options.jobs = parse_jobs(arg.substr(7));
    } else if (arg.size() > 2 && arg.rfind("-j", 0) == 0) {
      // The joined short form: "-j8" passes "8". A bare "-j" was caught above and takes the next
      // argument.
      options.jobs = parse_jobs(arg.substr(2));
    } else if (arg == "--files-from") {
      options.files_from = next();
    } else if (arg.rfind("--files-from=", 0) == 0) {
      options.files_from = arg.substr(13);
    } else if (arg == "-0" || arg == "--null") {
      options.nul_separated = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--list-backends") {
      options.list_backends = true;
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else {
      throw std::invalid_argument("unknown option: " + arg);
    }
  }
  // An option given an empty value, such as "--files-from=", counts here as not given.
  const bool inputs = !options.files.empty() || !options.files_from.empty();
  if (!options.export_settings.empty() && inputs)
    throw std::invalid_argument("--export-settings converts nothing: give it no input files");
  if (options.nul_separated && options.files_from.empty())
    throw std::invalid_argument("-0 is for the names in --files-from");
  // Help, the back-end list and a settings export are the requests that need no input.
  if (!options.help && !options.list_backends && options.export_settings.empty() && !inputs)
    throw std::invalid_argument("no input files");
  return options;
}

std::size_t jobs_to_run(const Options& options) {
  // Zero means that no number was given, since parse_jobs refuses 0.
  if (options.jobs > 0) return options.jobs;
  // The CPUs this process may run on: a batch system or container may grant fewer than
  // the machine has.
  cpu_set_t cpus;
  // The call can fail, for instance when the machine's CPU mask is larger than cpu_set_t; the
  // count below then steps in.
  if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
    return static_cast<std::size_t>(CPU_COUNT(&cpus));
  // hardware_concurrency may return 0 when the number is unknown, and a run needs at least one
  // job.
  return std::max(1u, std::thread::hardware_concurrency());
}

SettingValues effective_settings(const Options& options) {
  SettingValues values = SettingsFile::defaults();
  for (const auto& [key, value] : options.settings) values[key] = value;
  return values;
}

}  // namespace talvorin::cli
