/*
 * Builds message texts from one table that pairs back-ends with packages. package_name reads the
 * table forwards and backend_of_package backwards; install_hint and the longer sentences go
 * through package_name, so a changed table entry shows in all of them. missing_renderer_tail picks
 * between the GTK explanation and the plain hint.
 */
#include "converter/messages.h"

#include <utility>

#include "common/strings.h"
#include "converter/backend_registry.h"

namespace talvorin::messages {

namespace {

// Back-end -> the Debian package that brings what it is built on.
const std::vector<std::pair<std::string, std::string>>& package_table() {
  // Built on the first call, so it is ready even for a caller that runs during static
  // initialization.
  static const std::vector<std::pair<std::string, std::string>> table = {
      {"pdf-pages", "libqpdf29"},
      {"pdf-layout", "libpangocairo-1.0-0"},
      {"heif-codec", "libheif1"},
      {"docx-reader", "libzip4"},
      {"workbook-reader", "libfreexl1"},
      {"table-reader", "libcsv3"},
      {"xml-parser", "libxml2"},
      {"html-renderer", "chromium"},
      {"html-command-renderer", "wkhtmltopdf"},
      {"markdown-converter", "libcmark-gfm-extensions0.29.0.gfm.6"},
      {"svg-renderer", "libcairo2"},
      {"process-info", "procps"},
      {"pdf-rasterizer", "libpoppler-cpp0v5"},
  };
  return table;
}

}  // namespace

std::string gtk_runtime_installer_page() { return std::string(kGtkRuntimeProjectPage) + "/releases"; }

std::string package_name(std::string_view backend) {
  for (const auto& [name, package] : package_table())
    if (name == backend) return package;
  return std::string(backend);
}

std::optional<std::string> backend_of_package(std::string_view package) {
  for (const auto& [name, pkg] : package_table())
    if (pkg == package) return name;
  return std::nullopt;
}

// {"pdf-layout", "docx-reader"} gives "apt-get install libpangocairo-1.0-0 libzip4"; an empty list
// leaves the bare command, and a back-end listed twice is named twice.
std::string install_hint(const std::vector<std::string>& backends) {
  std::string hint(kInstallCommand);
  for (const auto& b : backends) hint += " " + package_name(b);
  return hint;
}

std::string required_for(std::string_view backend, std::string_view task) {
  return package_name(backend) + " is required for " + std::string(task) + ". Install with: " +
         install_hint({std::string(backend)});
}

std::string gtk_explanation(const std::vector<std::string>& fallback_backends) {
  // Starts with a blank line of its own, as the other tail starts with a space: callers append
  // either one directly to their sentence.
  return "\n\n" + package_name("html-renderer") + " requires GTK+ runtime libraries on Windows.\n" +
         "Install GTK+ from: " + std::string(kGtkRuntimeProjectPage) + "\n" + "Or use " +
         package_name("pdf-layout") + " as fallback: " + install_hint(fallback_backends);
}

bool mentions_gtk(std::string_view load_error) {
  const std::string text = to_lower(load_error);
  return contains(text, "gobject") || contains(text, "gtk");
}

std::string missing_renderer_tail(const BackendRegistry& backends, const std::vector<std::string>& to_install,
                                  const std::vector<std::string>& fallback) {
  // The load error counts only while the renderer is unavailable; when another back-end is the
  // missing one, the plain hint is given.
  if (!backends.available("html-renderer") && mentions_gtk(backends.load_error("html-renderer")))
    return gtk_explanation(fallback);
  return " Install with: " + install_hint(to_install);
}

}  // namespace talvorin::messages
