// The words of the install question, the progress dialog and the system-library dialog.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/message_box.h"

namespace talvorin::library_installer::texts {

// "Error converting {file}:\n\n{error}\n\nMissing libraries: {a, b}".
inline constexpr const char* kMissingLibrariesTitle = "Missing Libraries";
std::string missing_libraries(const std::string& file_name, const std::string& error_msg,
                              const std::vector<std::string>& packages);
// "apt-get install a b": the command that installs the packages by hand.
std::string install_command(const std::vector<std::string>& packages);

// The question after a conversion failed for want of back-ends; Yes installs them.
Box install_question(const std::string& file_name, const std::string& error_msg,
                            const std::vector<std::string>& packages);

// The progress dialog.
inline constexpr const char* kProgressTitle = "Installing Libraries";
inline constexpr const char* kProgressHeading = "Installing Required Libraries";
inline constexpr const char* kPreparing = "Preparing installation...";
// "• {lib}", one line each.
std::string package_lines(const std::vector<std::string>& packages);
std::string installing(const std::string& package, std::size_t idx, std::size_t total);
std::string installed(const std::string& package);
std::string failed(const std::string& package);
std::string error_installing(const std::string& package, const std::string& error);
inline constexpr const char* kAllInstalled = "All libraries installed successfully!";
inline constexpr const char* kCompletedWithErrors = "Installation completed with errors";
std::string installed_count(std::size_t success, std::size_t total);
std::string installed_count_with_failures(std::size_t success, std::size_t total);
// The box once every package has been tried.
Box installation_complete(std::size_t success);
Box installation_incomplete(std::size_t success, const std::vector<std::string>& packages);

// The system-library dialog.
inline constexpr const char* kSystemLibraryTitle = "System Library Required";
std::string system_library_error(const std::string& file_name, const std::string& error_msg);
inline constexpr const char* kSystemLibrariesMissing =
    "This error occurs because system libraries (GTK+ or Cairo) are missing.";
extern const std::string kSystemLibraryExplanation;
inline constexpr const char* kInstallGtk = "To fix this, please install GTK+ runtime libraries:";
inline constexpr const char* kOpenInstallerPage = "🌐 Open Installer Page";

}  // namespace talvorin::library_installer::texts
