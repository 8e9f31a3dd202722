/*
 * Assembles the installation texts from fixed words and the caller's file names, package names,
 * errors and counts, which go in unchanged. Larger texts reuse smaller ones: the question contains
 * missing_libraries, and the incomplete box contains installed_count and install_command, so a
 * change to one of these shows in several places.
 */
#include "library_installer/install_texts.h"

#include "common/strings.h"
#include "converter/messages.h"

namespace talvorin::library_installer::texts {

using std::to_string;

std::string missing_libraries(const std::string& file_name, const std::string& error_msg,
                              const std::vector<std::string>& packages) {
  return "Error converting " + file_name + ":\n\n" + error_msg + "\n\nMissing libraries: " + join(packages, ", ");
}

std::string install_command(const std::vector<std::string>& packages) {
  return std::string(messages::kInstallCommand) + " " + join(packages, " ");
}

Box install_question(const std::string& file_name, const std::string& error_msg,
                     const std::vector<std::string>& packages) {
  return {kMissingLibrariesTitle,
          missing_libraries(file_name, error_msg, packages) + "\n\nWould you like to install them now?",
          Icon::Question};
}

// The line breaks stand between the entries, not after the last, so the label gets no blank line
// at its end.
std::string package_lines(const std::vector<std::string>& packages) {
  std::vector<std::string> lines;
  for (const auto& package : packages) lines.push_back("• " + package);
  return join(lines, "\n");
}

// idx counts from 1: the first of three packages gives "(1/3)".
std::string installing(const std::string& package, std::size_t idx, std::size_t total) {
  return "Installing " + package + "... (" + to_string(idx) + "/" + to_string(total) + ")";
}

std::string installed(const std::string& package) { return "✓ " + package + " installed successfully"; }

std::string failed(const std::string& package) { return "✗ Failed to install " + package; }

std::string error_installing(const std::string& package, const std::string& error) {
  return "✗ Error installing " + package + ": " + error;
}

// Ends without a full stop, because installed_count_with_failures and installation_incomplete
// continue it with their own.
std::string installed_count(std::size_t success, std::size_t total) {
  return "Installed " + to_string(success) + " out of " + to_string(total) + " libraries";
}

std::string installed_count_with_failures(std::size_t success, std::size_t total) {
  return installed_count(success, total) + ". Some installations failed.";
}

// Takes no total, since run_installation uses it when every package succeeded.
Box installation_complete(std::size_t success) {
  return {"Installation Complete",
          "Successfully installed " + to_string(success) +
              " library/libraries!\n\nPlease restart the application or try converting again.",
          Icon::Information};
}

// packages is the whole list that was tried, not just the failures: its size is the total, and the
// command names the installed ones as well. One success among {a, b} gives "Installed 1 out of 2
// libraries" and a command for both a and b.
Box installation_incomplete(std::size_t success, const std::vector<std::string>& packages) {
  return {"Installation Incomplete",
          installed_count(success, packages.size()) +
              ".\n\nSome installations failed. Please check the error messages above.\n"
              "You may need to install them manually using:\n" +
              install_command(packages),
          Icon::Warning};
}

// Opens like missing_libraries but lists no packages, as none would help here.
std::string system_library_error(const std::string& file_name, const std::string& error_msg) {
  return "Error converting " + file_name + ":\n\n" + error_msg;
}

// Built at run time during static initialisation, so static initialisers in other source files
// must not rely on it. The constant it starts from is constexpr and therefore ready by then.
const std::string kSystemLibraryExplanation =
    std::string(kSystemLibrariesMissing) +
    "\nThey are not back-end packages, so the back-end installer (apt-get on Debian) cannot install them.";

}  // namespace talvorin::library_installer::texts
