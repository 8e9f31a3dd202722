/*
 * Opens back-end modules with dlopen, calls each one's entry function and records the outcome by
 * name. The constructor loads the whole of load_order(); later lookups read the results under a
 * shared lock, while reload() and replace() change an entry under an exclusive one. Loading itself
 * touches no member of the registry, which lets reload() do that slow part before it takes the
 * lock.
 */
#include "converter/backend_registry.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "backends/api/backend.h"
#include "backends/api/heif_codec.h"
#include "converter/image_codec.h"

namespace talvorin {

namespace fs = std::filesystem;

namespace {

// The always-present JSON reader is part of the engine, not a module.
constexpr std::string_view kJsonReader = "json-reader";

// Sends standard output and error to the null device while alive; a module's
// start-up chatter must not reach the user.
class SilencedStdio {
 public:
  SilencedStdio() {
    // Text buffered before the switch would otherwise be flushed into the null device and lost.
    std::fflush(stdout);
    std::fflush(stderr);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Both saved descriptors stay -1 here, so the output is left as it is and the destructor
    // restores nothing.
    if (null < 0) return;
    saved_out_ = ::dup(STDOUT_FILENO);
    saved_err_ = ::dup(STDERR_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  ~SilencedStdio() {
    // Whatever the module left in the C buffers must go out before the descriptors are switched
    // back, or it would show up afterwards.
    std::fflush(stdout);
    std::fflush(stderr);
    restore(saved_out_, STDOUT_FILENO);
    restore(saved_err_, STDERR_FILENO);
  }
  // A copy would restore and close the same saved descriptors a second time.
  SilencedStdio(const SilencedStdio&) = delete;
  SilencedStdio& operator=(const SilencedStdio&) = delete;

 private:
  static void restore(int saved, int target) {
    if (saved < 0) return;
    ::dup2(saved, target);
    ::close(saved);
  }
  int saved_out_ = -1;
  int saved_err_ = -1;
};

std::string executable_dir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

}  // namespace

const std::vector<std::string>& BackendRegistry::load_order() {
  static const std::vector<std::string> order = {
      "pdf-pages",      "process-info",  "heif-codec",         "docx-reader",
      "html-command-renderer", "pdf-layout", "table-reader",   "workbook-reader",
      "html-renderer",  "markdown-converter", "svg-renderer",  "xml-parser",
  };
  return order;
}

std::string BackendRegistry::default_dir() {
  // A variable that is set but empty counts as unset.
  if (const char* dir = std::getenv("TALVORIN_BACKEND_DIR"); dir && *dir) return dir;
  const std::string exe_dir = executable_dir();
  std::error_code ec;
  // For /opt/app/bin/tool this tries /opt/app/bin/backends, then answers
  // /opt/app/lib/talvorin/backends without checking that it exists; with no such folder each
  // module simply ends up as NotFound.
  if (!exe_dir.empty()) {
    fs::path beside = fs::path(exe_dir) / "backends";
    if (fs::is_directory(beside, ec)) return beside.string();
    return (fs::path(exe_dir).parent_path() / "lib" / "talvorin" / "backends").string();
  }
  return "/usr/local/lib/talvorin/backends";
}

BackendRegistry::LoadResult BackendRegistry::load_module(const std::string& dir, std::string_view name) {
  const fs::path file = fs::path(dir) / ("talvorin-" + std::string(name) + ".so");
  std::error_code ec;
  // Tested before dlopen, so that a module that is not installed is told apart from one that is
  // there but fails to load.
  if (!fs::exists(file, ec)) return {State::NotFound, "not found", nullptr};

  // Lives until the function returns, so for html-renderer both the loading and the entry call
  // below run silenced.
  std::optional<SilencedStdio> quiet;
  if (name == "html-renderer") quiet.emplace();

  // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL keeps
  // the module's symbols from being used to resolve those of modules loaded later.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char* text = ::dlerror();
    return {State::Failed, text ? text : "cannot load " + file.string(), nullptr};
  }
  auto entry = reinterpret_cast<backends::EntryFunction>(::dlsym(handle, backends::kEntryPoint));
  if (!entry) return {State::Failed, file.string() + ": no entry point", nullptr};
  std::string error;
  void* interface = entry(&error);
  if (!interface) return {State::Failed, error.empty() ? "initialisation failed" : error, nullptr};
  // Loading alone does not make HEIC files open: the codec takes the decoder.
  if (name == backends::HeifCodec::name) join_heif_codec(static_cast<const backends::HeifCodec*>(interface));
  // Modules stay loaded for the life of the process: their objects are in use.
  return {State::Available, {}, interface};
}

std::shared_ptr<BackendRegistry> BackendRegistry::process() {
  // Built by the first call, which therefore loads the modules; other threads calling meanwhile
  // wait until it is complete.
  static const auto registry = std::make_shared<BackendRegistry>();
  return registry;
}

BackendRegistry::BackendRegistry(const std::string& dir) : dir_(dir) {
  for (const std::string& name : load_order()) results_[name] = load_module(dir_, name);
  // Available but without an interface object: state() reports it as present, while interface_of()
  // gives null.
  results_[std::string(kJsonReader)] = {State::Available, {}, nullptr};
}

BackendRegistry::State BackendRegistry::state(std::string_view name) const {
  std::shared_lock lock(mutex_);
  auto it = results_.find(name);
  // A name that was never recorded reads the same as a module that was not found.
  return it == results_.end() ? State::NotFound : it->second.state;
}

bool BackendRegistry::available(std::string_view name) const { return state(name) == State::Available; }

std::string BackendRegistry::load_error(std::string_view name) const {
  std::shared_lock lock(mutex_);
  auto it = results_.find(name);
  if (it == results_.end()) return "not found";
  return it->second.error;
}

void* BackendRegistry::interface_of(std::string_view name) const {
  std::shared_lock lock(mutex_);
  auto it = results_.find(name);
  return it == results_.end() ? nullptr : it->second.interface;
}

bool BackendRegistry::reload(std::string_view name) {
  std::lock_guard one_at_a_time(reload_mutex_);
  // Checked while holding reload_mutex_: a caller that waited for another reload of the same
  // module finds it available and does not set it up twice.
  if (available(name)) return true;
  // Loaded outside the lock: conversions go on reading meanwhile.
  LoadResult result = load_module(dir_, name);
  // The earlier result stays in place, so load_error() goes on giving the text of the earlier
  // attempt.
  if (result.state != State::Available) return false;
  std::unique_lock lock(mutex_);
  results_[std::string(name)] = std::move(result);
  return true;
}

void BackendRegistry::replace(std::string_view name, void* interface, std::string load_error) {
  std::unique_lock lock(mutex_);
  // Creates the entry when the name is new. An interface takes precedence over load_error; with
  // neither, the back-end counts as not found.
  LoadResult& r = results_[std::string(name)];
  if (interface)
    r = {State::Available, {}, interface};
  else if (load_error.empty())
    r = {State::NotFound, "not found", nullptr};
  else
    r = {State::Failed, std::move(load_error), nullptr};
}

}  // namespace talvorin
