// Texts about back-ends that many places show: package names, the install hint and
// the GTK explanation. Written here once; converters, the run and the installer use them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvorin {
class BackendRegistry;
}

namespace talvorin::messages {

// The installer's install command as it stands in every install hint.
inline constexpr std::string_view kInstallCommand = "apt-get install";

// Addresses the GTK explanation and the system-library dialog point at.
inline constexpr std::string_view kGtkRuntimeProjectPage =
    "https://github.com/tschoonj/GTK-for-Windows-Runtime-Environment-Installer";
std::string gtk_runtime_installer_page();

// Package that extracts the text of DOC files, named by the DOC message.
inline constexpr std::string_view kDocTextPackage = "antiword";

// The supported kinds as the file list and the run's boxes name them.
inline constexpr std::string_view kSupportedFormatsText =
    "PDF, DOCX, DOC, TXT, RTF, HTML, HTM, MHT, MD, MARKDOWN, JPG, JPEG, PNG, BMP, TIFF, TIF, "
    "GIF, HEIC, SVG, CSV, XLSX, XLS, JSON, XML";

// Debian package of a back-end ("pdf-pages" -> "libqpdf29"); the name itself when unknown.
std::string package_name(std::string_view backend);
// The back-end whose package this is, if any.
std::optional<std::string> backend_of_package(std::string_view package);

// "apt-get install" and the packages of the given back-ends.
std::string install_hint(const std::vector<std::string>& backends);

// "{package} is required for {task}. Install with: {install hint}": why a task that
// needs a missing back-end cannot be done ("splitting PDFs").
std::string required_for(std::string_view backend, std::string_view task);

// The tail added to a missing-back-end message when the HTML renderer's load error
// points at GTK; its install hint names the packages of fallback_backends.
std::string gtk_explanation(const std::vector<std::string>& fallback_backends);

// Whether a load error text names GTK ("gobject" or "gtk", any case).
bool mentions_gtk(std::string_view load_error);

// The end of a message that asks for the HTML renderer: the GTK explanation (its hint
// naming the fallback back-ends) when the renderer failed to load for want of GTK,
// otherwise " Install with: " and the install hint for to_install.
std::string missing_renderer_tail(const BackendRegistry& backends, const std::vector<std::string>& to_install,
                                  const std::vector<std::string>& fallback = {"pdf-layout"});

}  // namespace talvorin::messages
