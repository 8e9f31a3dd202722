// Installs back-end packages with the platform's package installer, apt. Every
// installer child of the application takes one lock, so at most one runs at a time.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvorin::library_installer {

// Whether the installer may ask the user for a password: yes when the user asked for
// the installation, never for the silent one at start-up.
enum class Prompt { Allowed, Never };

// The command line that installs one package; the package name is added as its last
// argument, always as one argument and never through a shell. TALVORIN_INSTALLER
// replaces it (words split at blanks), so tests never install anything. Empty when it
// could only run by asking for a password and prompt is Never.
std::optional<std::vector<std::string>> install_command(Prompt prompt);

// apt-get install, quiet and without questions: as it is for root; for anyone else
// through pkexec, which asks for a password, or, when none may be asked for, through
// sudo -n if sudo_without_password finds that sudo needs none, and else not at all.
std::optional<std::vector<std::string>> apt_install_command(Prompt prompt, bool root,
                                                            const std::function<bool()>& sudo_without_password);

// Whether a name may reach the installer: a Debian package name
// ([a-z0-9][a-z0-9+.-]+) that is the package of one of our back-ends. Names read from
// a failure message pass here first.
bool is_installable_package(std::string_view name);

struct InstallResult {
  enum class Outcome { Installed, Failed, Error };
  Outcome outcome = Outcome::Error;
  std::string error;  // for Error: why the installer did not run to its end
};

// Installs one package: waits for the installation lock, then runs the install command
// for at most limit, without limit when empty. Installed for exit status 0, Failed for
// any other, Error when the installer could not start, was ended by a signal or
// overran (it is then stopped), and when the name is not one of ours.
InstallResult install_package(const std::string& package, Prompt prompt,
                              std::optional<std::chrono::milliseconds> limit = std::nullopt);

// Installs one package without time limit; true when the installer says it did.
bool install_library(const std::string& package, Prompt prompt = Prompt::Allowed);

// install_library for each package, one after the other in the given order.
std::map<std::string, bool> install_libraries(const std::vector<std::string>& packages,
                                              Prompt prompt = Prompt::Allowed);

}  // namespace talvorin::library_installer
