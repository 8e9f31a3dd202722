/*
 * Turns a package name into an installer process and its exit status into an InstallResult.
 * install_command chooses the leading words, from the environment or by the rights at hand;
 * run_installer checks the name, appends it and runs the child under a process-wide lock.
 * install_package does this for one package with an optional limit, while install_libraries
 * chooses the command once and sets no limit.
 */
#include "library_installer/installer.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "common/strings.h"
#include "converter/messages.h"
#include "library_installer/installer_commands.h"

namespace talvorin::library_installer {

namespace {

constexpr std::chrono::seconds kRightsQueryLimit{5};

// Never destroyed: an installation thread may still hold it while the process exits.
std::mutex& installation_lock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// With -n sudo fails instead of asking for a password. No exit status at all, as when sudo is not
// found or takes over five seconds, also compares unequal to 0.
bool sudo_without_password() { return run_quietly({"sudo", "-n", "true"}, kRightsQueryLimit) == 0; }

// The first character must be a lower-case letter or digit, so a name cannot pass for an option:
// "lib-a2" is accepted, "-y" and the one-letter "a" are not.
bool is_debian_package_name(std::string_view name) {
  const auto allowed_first = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (name.size() < 2 || !allowed_first(name[0])) return false;
  for (char c : name.substr(1))
    if (!allowed_first(c) && c != '+' && c != '.' && c != '-') return false;
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> apt_install_command(Prompt prompt, bool root,
                                                            const std::function<bool()>& sudo_without_password) {
  // apt-get asks nothing with -y, and debconf nothing with this front end; pkexec and
  // sudo clear the environment, so env sets it on their far side.
  const std::vector<std::string> apt = {"/usr/bin/env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "install",
                                        "-y",           "-q",                             "--"};
  std::vector<std::string> command;
  // Root needs no helper, so command stays empty here and will begin with env.
  if (root) {
  } else if (prompt == Prompt::Allowed) {
    command = {"pkexec"};
  } else if (sudo_without_password()) {
    command = {"sudo", "-n"};
  } else {
    // Not root, no prompt allowed and no password-free sudo: there is no way to install without
    // asking.
    return std::nullopt;
  }
  command.insert(command.end(), apt.begin(), apt.end());
  return command;
}

std::optional<std::vector<std::string>> install_command(Prompt prompt) {
  // A set variable replaces the whole command, rights helper included. One with no words in it
  // falls through to apt-get.
  if (const char* custom = std::getenv("TALVORIN_INSTALLER"); custom && *custom) {
    auto words = split_words(custom);
    if (!words.empty()) return words;
  }
  // The sudo check is passed as a function, so its child process starts only when neither root nor
  // a prompt settles the matter.
  return apt_install_command(prompt, ::geteuid() == 0, sudo_without_password);
}

bool is_installable_package(std::string_view name) {
  return is_debian_package_name(name) && messages::backend_of_package(name).has_value();
}

namespace {

InstallResult run_installer(const std::optional<std::vector<std::string>>& command, const std::string& package,
                            std::optional<std::chrono::milliseconds> limit) {
  using Outcome = InstallResult::Outcome;
  // Checked before anything starts, so a custom installer gets no other names either.
  if (!is_installable_package(package)) return {Outcome::Error, "not a package of a TALVORIN back-end"};
  if (!command) return {Outcome::Error, "installing needs a password, and none may be asked for"};
  std::vector<std::string> argv = *command;
  // The name is one argument of its own and comes last, behind the "--" that ends apt-get's
  // options.
  argv.push_back(package);

  // Held until the child has ended. Time spent waiting here does not count towards limit, which is
  // passed on afterwards.
  std::lock_guard one_installer_at_a_time(installation_lock());
  const ChildOutcome child = run_child(argv, limit);
  // No exit status gives Error with the child's reason; a non-zero one gives Failed with an empty
  // error.
  if (!child.exit_status) return {Outcome::Error, child.error};
  return {*child.exit_status == 0 ? Outcome::Installed : Outcome::Failed, {}};
}

}  // namespace

InstallResult install_package(const std::string& package, Prompt prompt,
                              std::optional<std::chrono::milliseconds> limit) {
  return run_installer(install_command(prompt), package, limit);
}

bool install_library(const std::string& package, Prompt prompt) {
  return install_package(package, prompt).outcome == InstallResult::Outcome::Installed;
}

std::map<std::string, bool> install_libraries(const std::vector<std::string>& packages, Prompt prompt) {
  // Without a command every package comes out false. A name listed twice is run twice and keeps
  // the later result.
  const auto command = install_command(prompt);  // asked once for the whole list
  std::map<std::string, bool> results;
  for (const auto& package : packages)
    results[package] = run_installer(command, package, std::nullopt).outcome == InstallResult::Outcome::Installed;
  return results;
}

}  // namespace talvorin::library_installer
