// Linked into every test program: no test installs anything, also when a test program
// is run by hand. The app's start-up check runs wherever a main window is built, so
// unless a test puts a fake installer in place, every installation fails at once.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool kInstallerRefused = ::setenv("TALVORIN_INSTALLER", "/bin/false", 1) == 0;

}  // namespace
