// A back-end module that loads and does nothing: stands in for back-ends the build
// does not make, where only their presence counts.
#include <string>

#include "backends/api/backend.h"

namespace {
struct Nothing {};
}  // namespace

TALVORIN_BACKEND(Nothing, new Nothing())
