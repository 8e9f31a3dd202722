/*
 * Decides whether a back-end is present by loading it, and asks the package query only when its
 * module is there but fails to load. The format check runs this test on the packages in the
 * extension's row and returns those that fail.
 */
#include "library_installer/load_check.h"

#include <chrono>
#include <cstdlib>

#include "common/strings.h"
#include "converter/messages.h"
#include "library_installer/installer_commands.h"
#include "library_installer/library_tables.h"

namespace talvorin::library_installer {

namespace {

constexpr std::chrono::seconds kQueryLimit{5};

// dpkg-query exits 0 for packages it merely remembers (removed, configuration files
// left), so the answer is its status word; the name reaches it as "$1", never as code.
const char* const kDpkgQuery =
    "test \"$(dpkg-query -W -f='${db:Status-Status}' -- \"$1\" 2>/dev/null)\" = installed";

}  // namespace

std::vector<std::string> package_query_command() {
  if (const char* custom = std::getenv("TALVORIN_PACKAGE_QUERY"); custom && *custom) {
    auto words = split_words(custom);
    // A value of blanks alone gives no words and falls through to the default query.
    if (!words.empty()) return {words.begin(), words.end()};
  }
  // After -c and the script, sh takes the next word as $0, so the package appended later arrives
  // as $1.
  return {"/bin/sh", "-c", kDpkgQuery, "talvorin-package-query"};
}

bool is_package_installed(const std::string& package) {
  auto argv = package_query_command();
  argv.push_back(package);
  // An empty optional never equals 0, so a query that did not finish counts as not installed.
  return run_quietly(argv, kQueryLimit) == 0;
}

bool is_library_installed(const std::string& package, const std::string& backend_dir) {
  // A package without a known back-end is tried under its own name.
  const std::string backend = messages::backend_of_package(package).value_or(package);
  switch (BackendRegistry::load_module(backend_dir, backend).state) {
    case BackendRegistry::State::Available: return true;
    case BackendRegistry::State::NotFound: return false;
    case BackendRegistry::State::Failed: return is_package_installed(package);
  }
  return false;
}

std::vector<std::string> get_missing_libraries_for_format(const std::string& extension,
                                                          const std::string& backend_dir) {
  const std::string ext = to_lower(extension);
  std::vector<std::string> missing;
  for (const auto& [row_ext, packages] : LIBRARY_REQUIREMENTS) {
    if (row_ext != ext) continue;
    for (const auto& package : packages)
      if (!is_library_installed(package, backend_dir)) missing.push_back(package);
  }
  return missing;
}

}  // namespace talvorin::library_installer
