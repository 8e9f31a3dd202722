// The two installations: the silent one at start-up, and the one the user asks for,
// which tells its progress. Both run on threads of their own that never keep the
// process alive, and take the one installation lock for each installer child.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/message_box.h"
#include "converter/backend_registry.h"

namespace talvorin::library_installer {

// Called on the installation thread for each package it installed.
using OnInstalled = std::function<void(const std::string& package)>;

// Loads the back-end of an installed package into the registry, so that the next
// conversion uses it without a restart.
OnInstalled load_into(std::shared_ptr<BackendRegistry> registry);

// The installable back-ends that fail the load check now, as package names in the
// order of ALL_LIBRARIES.
std::vector<std::string> get_all_missing_libraries(const std::string& backend_dir = BackendRegistry::default_dir());

// The start-up installation: when back-ends are missing, starts a thread that installs
// them all without ever asking for a password, and shows nothing whatever happens.
// Whether a thread was started; done is called at its end (for tests).
bool start_silent_installation(const std::string& backend_dir, OnInstalled on_installed = {},
                               std::function<void(const std::map<std::string, bool>&)> done = {});

// What the progress dialog shows. The installation thread calls these; a window posts
// them to the GUI thread in the order made.
class InstallProgressView {
 public:
  virtual ~InstallProgressView() = default;
  virtual void set_gauge(int value) = 0;
  virtual void set_progress_text(const std::string& text) = 0;
  virtual void set_status_text(const std::string& text) = 0;
  // Every package has been tried: Close enabled, then the box.
  virtual void finish(const Box& box) = 0;
};

inline constexpr std::chrono::seconds kInstallLimit{120};

// Installs the packages one after the other, each given at most limit, and tells the
// view how it goes. The number installed.
std::size_t run_installation(const std::vector<std::string>& packages, InstallProgressView& view,
                             std::chrono::milliseconds limit = kInstallLimit, const OnInstalled& on_installed = {});

}  // namespace talvorin::library_installer
