// A back-end module that prints while it loads, as renderers built on GTK do.
#include <cstdio>
#include <iostream>
#include <string>

#include "backends/api/backend.h"

namespace {
struct Nothing {};
Nothing* make() {
  std::printf("noisy: stdout while loading\n");
  std::fprintf(stderr, "noisy: stderr while loading\n");
  std::cout << "noisy: iostream while loading" << std::endl;
  return new Nothing();
}
}  // namespace

TALVORIN_BACKEND(Nothing, make())
