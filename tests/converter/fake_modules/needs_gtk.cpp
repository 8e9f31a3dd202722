// A back-end module that links a library the loader cannot find.
#include <string>

#include "backends/api/backend.h"

extern "C" int fake_gtk_init();

namespace {
struct Nothing {};
Nothing* make() {
  fake_gtk_init();
  return new Nothing();
}
}  // namespace

TALVORIN_BACKEND(Nothing, make())
