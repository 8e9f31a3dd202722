#include "backends/html-renderer/chromium_executable.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "backends/common/child_process.h"

namespace talvorin::backends::chromium {

namespace {

constexpr const char* kDebianBinary = "/usr/lib/chromium/chromium";

std::string locate() {
  if (const char* chosen = std::getenv("TALVORIN_CHROMIUM"); chosen && *chosen) {
    if (::access(chosen, X_OK) != 0) throw std::runtime_error(std::string("Chromium not found at ") + chosen);
    return chosen;
  }
  if (::access(kDebianBinary, X_OK) == 0) return kDebianBinary;
  for (const char* name : {"chromium", "chromium-browser", "google-chrome-stable", "google-chrome"})
    if (auto found = child::find_in_path(name)) return *found;
  throw std::runtime_error("Chromium not found (no chromium program in PATH)");
}

// Trailing line ends and blanks make poor message endings.
std::string trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

}  // namespace

std::string find_usable_executable() {
  const std::string executable = locate();
  // --version runs the dynamic loader over every library the browser needs without
  // starting a browser: a missing library shows here, with the loader's text.
  auto result = child::run({executable, "--version"}, {}, std::chrono::seconds(20));
  if (result.timed_out) throw std::runtime_error(executable + " --version did not finish");
  if (result.exit_status != 0) {
    std::string why = trimmed(result.err.empty() ? result.out : result.err);
    if (why.empty()) why = "exit status " + std::to_string(result.exit_status);
    throw std::runtime_error("Chromium cannot start: " + why);
  }
  return executable;
}

}  // namespace talvorin::backends::chromium
