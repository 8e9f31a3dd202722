#include "backends/html-renderer/chromium_executable.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "backends/html-renderer/shared_libraries.h"
#include "common/child_process.h"

namespace talvorin::backends::chromium {

namespace {

// Chromium's headless shell first: it prints about three times faster than the
// browser in headless mode and starts sooner, with the same engine and output.
constexpr const char* kDebianBinaries[] = {"/usr/lib/chromium/chromium-headless-shell", "/usr/lib/chromium/chromium"};

std::string locate() {
  if (const char* chosen = std::getenv("TALVORIN_CHROMIUM"); chosen && *chosen) {
    if (::access(chosen, X_OK) != 0) throw std::runtime_error(std::string("Chromium not found at ") + chosen);
    return chosen;
  }
  for (const char* binary : kDebianBinaries)
    if (::access(binary, X_OK) == 0) return binary;
  for (const char* name :
       {"chromium-headless-shell", "chromium", "chromium-browser", "google-chrome-stable", "google-chrome"})
    if (auto found = child::find_in_path(name)) return *found;
  throw std::runtime_error("Chromium not found (no chromium program in PATH)");
}

}  // namespace

std::string find_usable_executable() {
  const std::string executable = locate();
  // Told from the program file: loading the back-end starts no process, so the
  // application's window is never kept waiting for it.
  if (auto library = missing_shared_library(executable))
    throw std::runtime_error("Chromium cannot start: " + executable + ": error while loading shared libraries: " +
                             *library + ": cannot open shared object file: No such file or directory");
  return executable;
}

}  // namespace talvorin::backends::chromium
