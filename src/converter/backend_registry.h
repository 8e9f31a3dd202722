// Loads the optional back-end modules once and keeps what loading found: an
// availability flag per back-end, the loader's text for those that failed, and the
// interface object of each that loaded.
#pragma once

#include <map>
#include <memory>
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
  static std::shared_ptr<const BackendRegistry> process();

  // Loads every back-end of load_order() from dir.
  explicit BackendRegistry(const std::string& dir = default_dir());

  bool available(std::string_view name) const;
  State state(std::string_view name) const;
  // Why the back-end is not available; empty when it is.
  std::string load_error(std::string_view name) const;
  const std::string& dir() const { return dir_; }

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
  std::map<std::string, LoadResult, std::less<>> results_;
};

}  // namespace talvorin
