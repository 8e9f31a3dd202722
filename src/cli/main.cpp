// talvorin-convert: the batch run of the app, in a terminal.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "batch/batch_run.h"
#include "batch/watchdog.h"
#include "cli/cli_options.h"
#include "cli/file_lists.h"
#include "cli/input_files.h"
#include "cli/json_lines.h"
#include "cli/terminal_view.h"
#include "converter/backend_registry.h"
#include "converter/output_naming.h"
#include "converter/pdf_converter.h"

using namespace talvorin;

namespace {

// Prints one line per name in load order; the reason is fetched only for a back-end that failed to
// load.
void list_backends(const BackendRegistry& registry) {
  for (const std::string& name : BackendRegistry::load_order()) {
    switch (registry.state(name)) {
      case BackendRegistry::State::Available: std::cout << name << ": available\n"; break;
      case BackendRegistry::State::NotFound: std::cout << name << ": not found\n"; break;
      case BackendRegistry::State::Failed:
        std::cout << name << ": unavailable: " << registry.load_error(name) << "\n";
        break;
    }
  }
}

}  // namespace

// Returns 2 for a usage error, an unreadable list or a refused start, 1 for a failed export or a
// run that did not fully succeed, and 0 otherwise. The early exits come in order: help, export,
// back-end list, empty input.
int main(int argc, char** argv) {
  end_process_on_signals();
  cli::Options options;
  try {
    // The braces build the vector from a pointer range that leaves out the program's name.
    options = cli::parse_options({argv + 1, argv + argc});
  } catch (const std::invalid_argument& e) {
    std::cerr << "talvorin-convert: " << e.what() << "\n" << cli::kUsage << "\n";
    return 2;
  }
  if (options.help) {
    std::cout << cli::kUsage << "\n";
    return 0;
  }

  if (!options.export_settings.empty()) {
    const SettingsFileReport report = SettingsFile::export_to(options.export_settings, cli::effective_settings(options));
    if (!report.ok) std::cerr << "talvorin-convert: " << report.text << "\n";
    // An export ends the program here, unless it succeeded and the back-ends are to be listed as
    // well. A failed export returns 1 even then.
    if (!report.ok || !options.list_backends) return report.ok ? 0 : 1;
  }

  // Fetched only now, so that help, usage errors and a plain export finish without the registry.
  auto registry = BackendRegistry::process();
  if (options.list_backends) {
    list_backends(*registry);
    return 0;
  }

  std::vector<std::string> inputs = options.files;
  if (!options.files_from.empty()) {
    try {
      const auto listed = cli::read_file_list(options.files_from, options.nul_separated);
      // Listed paths go after those of the command line, and output follows that order.
      inputs.insert(inputs.end(), listed.begin(), listed.end());
    } catch (const std::invalid_argument& e) {
      std::cerr << "talvorin-convert: " << e.what() << "\n";
      return 2;
    }
  }
  // A slice of a list may well be empty when the list is short: nothing to do.
  if (inputs.empty()) {
    std::cerr << "talvorin-convert: the file list names no files\n";
    return 0;
  }
  auto converter = std::make_shared<PDFConverter>(registry);
  // The settings must be in place before convert_files hands the converter its work.
  converter->settings.set_all(options.settings);
  const std::vector<batch::RunFile> files = cli::input_files(inputs, converter->supported_formats, stderr);
  // Checked after folders are expanded and before any conversion starts; a returned box means the
  // run is refused.
  if (auto box = batch::check_run_start(files, options.output_dir)) {
    std::fprintf(stderr, "[%s] %s\n", box->title.c_str(), box->text.c_str());
    return 2;
  }

  // The total counts files after folders are expanded, so a folder of 12 supported files adds 12
  // to the bar. A non-empty page counter is what switches the view to JSON lines.
  auto view = std::make_shared<cli::TerminalView>(files.size(), stdout, stderr, ::isatty(STDERR_FILENO) != 0,
                                                  options.json ? cli::page_counter(*registry) : cli::PageCounter());
  batch::convert_files(converter, files, options.output_dir, view, cli::jobs_to_run(options));

  // Read once convert_files has returned; a failed combine gives 1 too, even if every input was
  // converted.
  const int status = view->all_converted() ? 0 : 1;
  // A conversion abandoned for its time limit may still be running: end without it.
  // Ended by a signal meanwhile, the process ends with that signal's status.
  if (process_ending() || batch::abandoned_conversions_running() > 0) end_process_now(status);
  return status;
}
