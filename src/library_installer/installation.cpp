/*
 * Drives the installer in two ways. start_silent_installation looks for missing packages and
 * installs them on a detached thread, handing done a map of results. run_installation works on its
 * caller's thread, one package at a time, and reports each step to a view. Both call on_installed
 * for the packages that went in, and load_into supplies a callback that reloads the matching
 * back-end.
 */
#include "library_installer/installation.h"

#include <thread>

#include "converter/messages.h"
#include "library_installer/install_texts.h"
#include "library_installer/installer.h"
#include "library_installer/library_tables.h"
#include "library_installer/load_check.h"

namespace talvorin::library_installer {

OnInstalled load_into(std::shared_ptr<BackendRegistry> registry) {
  // The callback shares ownership of the registry, which keeps it alive for a detached thread.
  // Packages without a back-end are ignored.
  return [registry = std::move(registry)](const std::string& package) {
    if (auto backend = messages::backend_of_package(package)) registry->reload(*backend);
  };
}

std::vector<std::string> get_all_missing_libraries(const std::string& backend_dir) {
  std::vector<std::string> missing;
  for (const auto& package : ALL_LIBRARIES)
    if (!is_library_installed(package, backend_dir)) missing.push_back(package);
  return missing;
}

bool start_silent_installation(const std::string& backend_dir, OnInstalled on_installed,
                               std::function<void(const std::map<std::string, bool>&)> done) {
  // Checked on the calling thread, because the return value depends on it.
  std::vector<std::string> missing = get_all_missing_libraries(backend_dir);
  if (missing.empty()) return false;
  std::thread([missing = std::move(missing), on_installed = std::move(on_installed), done = std::move(done)] {
    std::map<std::string, bool> results;
    try {
      // Back-ends are loaded after the whole list has been tried, in the map's name order. If
      // installing throws, results stays empty; if a callback throws, the remaining ones are
      // skipped.
      results = install_libraries(missing, Prompt::Never);
      if (on_installed)
        for (const auto& [package, installed] : results)
          if (installed) on_installed(package);
    } catch (...) {
      // Nobody is told about the start-up installation, whatever befalls it.
    }
    // Outside the try, so done is called even after an exception. It must not throw itself, as
    // that would end the process.
    if (done) done(results);
  }).detach();
  return true;
}

std::size_t run_installation(const std::vector<std::string>& packages, InstallProgressView& view,
                             std::chrono::milliseconds limit, const OnInstalled& on_installed) {
  using Outcome = InstallResult::Outcome;
  const std::size_t total = packages.size();
  std::size_t success = 0;
  for (std::size_t i = 0; i < total; ++i) {
    const std::string& package = packages[i];
    // Set before the package is installed: three packages give 33, 66 and 100, so the gauge is
    // full while the last one still runs. total cannot be zero inside the loop.
    view.set_gauge(static_cast<int>((i + 1) * 100 / total));
    view.set_progress_text(texts::installing(package, i + 1, total));
    const InstallResult result = install_package(package, Prompt::Allowed, limit);
    switch (result.outcome) {
      case Outcome::Installed:
        ++success;
        // Called before the success text, so the callback has finished when the user reads it.
        if (on_installed) on_installed(package);
        view.set_status_text(texts::installed(package));
        break;
      case Outcome::Failed: view.set_status_text(texts::failed(package)); break;
      case Outcome::Error: view.set_status_text(texts::error_installing(package, result.error)); break;
    }
  }
  // Matters for an empty list, where the loop never sets the gauge. Such a list counts as
  // complete, since 0 equals 0.
  view.set_gauge(100);
  if (success == total) {
    view.set_progress_text(texts::kAllInstalled);
    view.set_status_text(texts::installed_count(success, total));
    view.finish(texts::installation_complete(success));
  } else {
    view.set_progress_text(texts::kCompletedWithErrors);
    view.set_status_text(texts::installed_count_with_failures(success, total));
    view.finish(texts::installation_incomplete(success, packages));
  }
  return success;
}

}  // namespace talvorin::library_installer
