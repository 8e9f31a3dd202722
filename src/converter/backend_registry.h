// Loads the optional back-end modules once and keeps what loading found: an
// availability flag per back-end, the loader's text for those that failed, and the
// interface object of each that loaded. A back-end installed later can join through
// reload; one that is available never changes, so a conversion under way sees a
// back-end appear at most, and an interface it holds stays valid.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace talvorin {

class BackendRegistry {
 public:
  enum class State { Available, NotFound, Failed };

  struct LoadResult {
    State state = State::NotFound;
    std::string error;           // the loader's or the module's text when Failed
    void* interface = nullptr;   // when Available
  };

  // The optional back-ends in the order they are loaded.
  static const std::vector<std::string>& load_order();
  // TALVORIN_BACKEND_DIR, else backends/ beside the executable, else the installed folder.
  static std::string default_dir();
  // Opens one module now (also the installer's load check).
  static LoadResult load_module(const std::string& dir, std::string_view name);

  // The registry the application loaded once at start-up.
  static std::shared_ptr<BackendRegistry> process();

  // Loads every back-end of load_order() from dir.
  explicit BackendRegistry(const std::string& dir = default_dir());

  bool available(std::string_view name) const;
  State state(std::string_view name) const;
  // Why the back-end is not available; empty when it is.
  std::string load_error(std::string_view name) const;
  const std::string& dir() const { return dir_; }

  // Loads a back-end that is not available anew, after its package was installed;
  // safe while conversions read the registry. True when it is available now.
  bool reload(std::string_view name);

  // The interface of a back-end (T::name), or null when it is not available.
  template <class T>
  T* get() const {
    return static_cast<T*>(interface_of(T::name));
  }

  // Puts an implementation in a back-end's place, or removes the back-end (null).
  // For tests that need a failing or missing back-end.
  void replace(std::string_view name, void* interface, std::string load_error = {});

 private:
  void* interface_of(std::string_view name) const;

  std::string dir_;
  mutable std::shared_mutex mutex_;  // guards results_
  std::mutex reload_mutex_;          // one reload at a time: a module is set up once
  std::map<std::string, LoadResult, std::less<>> results_;
};

}  // namespace talvorin
