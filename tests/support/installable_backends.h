// Back-end folders for the installer's tests: every installable back-end present (the
// built module where the build makes one, else a module that merely loads), but those
// named absent or failing.
#pragma once

#include <set>
#include <string>

#include "support/test_support.h"

namespace talvorin::test {

// A module that loads and does nothing, and one that is present but cannot load.
inline const std::string kLoadsModule = TALVORIN_TEST_MODULES_DIR "/talvorin-loads.so";
inline const std::string kNeedsGtkModule = TALVORIN_TEST_MODULES_DIR "/talvorin-needs-gtk.so";

// Fills dir with the installable back-ends (by back-end name), leaving out those
// absent and putting a module that fails to load in the place of those failing.
void add_installable_backends(const BackendDir& dir, const std::set<std::string>& absent = {},
                              const std::set<std::string>& failing = {});

}  // namespace talvorin::test
