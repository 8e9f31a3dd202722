// An SVG renderer module that links a Cairo library the loader cannot find.
#include <string>

#include "backends/api/backend.h"

extern "C" int fake_cairo_init();

namespace {
struct Nothing {};
Nothing* make() {
  fake_cairo_init();
  return new Nothing();
}
}  // namespace

TALVORIN_BACKEND(Nothing, make())
