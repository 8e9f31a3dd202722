// talvorin-convert: the conversion engine in a terminal.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "cli/cli_options.h"
#include "converter/backend_registry.h"
#include "converter/pdf_converter.h"

using namespace talvorin;

namespace {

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

void show_progress(std::size_t done, std::size_t total) {
  if (!::isatty(STDERR_FILENO)) return;
  constexpr int kWidth = 30;
  const int filled = static_cast<int>(kWidth * done / total);
  std::fprintf(stderr, "\r[%s%s] %zu/%zu", std::string(filled, '#').c_str(),
               std::string(kWidth - filled, ' ').c_str(), done, total);
  if (done == total) std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  cli::Options options;
  try {
    options = cli::parse_options({argv + 1, argv + argc});
  } catch (const std::invalid_argument& e) {
    std::cerr << "talvorin-convert: " << e.what() << "\n" << cli::kUsage << "\n";
    return 2;
  }
  if (options.help) {
    std::cout << cli::kUsage << "\n";
    return 0;
  }

  auto registry = BackendRegistry::process();
  if (options.list_backends) {
    list_backends(*registry);
    return 0;
  }

  std::error_code ec;
  std::filesystem::create_directories(options.output_dir, ec);
  if (ec) {
    std::cerr << "talvorin-convert: cannot create " << options.output_dir << ": " << ec.message() << "\n";
    return 2;
  }

  PDFConverter converter(registry);
  converter.settings.set_all(options.settings);
  bool all_ok = true;
  for (std::size_t i = 0; i < options.files.size(); ++i) {
    const std::string& input = options.files[i];
    show_progress(i, options.files.size());
    try {
      std::string output = converter.convert_to_pdf(input, options.output_dir);
      std::cout << "OK " << input << " -> " << output << std::endl;
    } catch (const std::exception& e) {
      std::cout << "ERROR " << input << ": " << e.what() << std::endl;
      all_ok = false;
    }
  }
  show_progress(options.files.size(), options.files.size());
  return all_ok ? 0 : 1;
}
