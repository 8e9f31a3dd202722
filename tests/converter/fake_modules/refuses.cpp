// A back-end module that loads but refuses to start.
#include <stdexcept>
#include <string>

#include "backends/api/backend.h"

namespace {
struct Nothing {};
Nothing* make() { throw std::runtime_error("renderer executable not found"); }
}  // namespace

TALVORIN_BACKEND(Nothing, make())
