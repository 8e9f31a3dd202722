/*
 * Fills a directory with one module for each known library's back-end: the real one if it was
 * built, otherwise one that merely loads. A back-end listed as both failing and absent is added as
 * failing.
 */
#include "support/installable_backends.h"

#include <filesystem>

#include "converter/messages.h"
#include "library_installer/library_tables.h"

namespace talvorin::test {

void add_installable_backends(const BackendDir& dir, const std::set<std::string>& absent,
                              const std::set<std::string>& failing) {
  for (const std::string& package : library_installer::ALL_LIBRARIES) {
    const std::string backend = *messages::backend_of_package(package);
    const std::string built = built_backend_dir() + "/talvorin-" + backend + ".so";
    if (failing.count(backend))
      dir.add(backend, kNeedsGtkModule);
    else if (!absent.count(backend))
      dir.add(backend, std::filesystem::exists(built) ? built : kLoadsModule);
  }
}

}  // namespace talvorin::test
