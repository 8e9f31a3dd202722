// Whether a back-end is present at the moment of asking: the load check, made anew on
// each call and separate from the engine's availability flags, which never change
// while the application runs.
#pragma once

#include <string>
#include <vector>

#include "converter/backend_registry.h"

namespace talvorin::library_installer {

// The command line that asks the installer about a package; the package name is added
// as its last argument and exit status 0 means installed. TALVORIN_PACKAGE_QUERY
// replaces it (words split at blanks, no shell), so tests never depend on dpkg.
std::vector<std::string> package_query_command();

// Asks the installer whether the package is installed, waiting at most 5 seconds.
// False when the query says no, cannot start, or does not answer in time.
bool is_package_installed(const std::string& package);

// Loads the back-end of this package from backend_dir: true when it loads, false when
// its module is not there, and when it is there but fails to load, whether its package
// is installed (a system library it needs is missing; installing it again would not help).
bool is_library_installed(const std::string& package, const std::string& backend_dir = BackendRegistry::default_dir());

// The back-ends that files of this extension need and that fail the load check, in
// the order of their row; none for an extension without a row.
std::vector<std::string> get_missing_libraries_for_format(const std::string& extension,
                                                          const std::string& backend_dir = BackendRegistry::default_dir());

}  // namespace talvorin::library_installer
