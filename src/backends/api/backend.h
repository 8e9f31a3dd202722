// The contract between the engine and a loadable back-end module.
//
// A module talvorin-<name>.so exports one C entry point, talvorin_backend_entry, which
// returns the module's interface object (declared in api/<name>.h) or null with the
// reason in *error. The object lives as long as the process. Interfaces report
// failures by throwing std::runtime_error (or a type derived from it in libstdc++),
// never a type of their own: the module's types are hidden from the engine.
#pragma once

#include <exception>
#include <string>

namespace talvorin::backends {

inline constexpr const char* kEntryPoint = "talvorin_backend_entry";
using EntryFunction = void* (*)(std::string* error);

}  // namespace talvorin::backends

// In a module's source: TALVORIN_BACKEND(Interface, make_instance())
// where make_instance() returns an Interface* and may throw to refuse loading.
#define TALVORIN_BACKEND(Interface, make_instance)                                         \
  extern "C" __attribute__((visibility("default"))) void* talvorin_backend_entry(         \
      std::string* error) {                                                               \
    try {                                                                                 \
      static Interface* instance = (make_instance);                                       \
      return static_cast<void*>(instance);                                                \
    } catch (const std::exception& e) {                                                   \
      if (error) *error = e.what();                                                       \
      return nullptr;                                                                     \
    }                                                                                     \
  }
