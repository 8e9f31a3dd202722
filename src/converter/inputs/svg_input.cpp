// SVG: drawn as vectors by the SVG renderer on one page of the drawing's own size;
// page size, orientation and margins do not apply. There is no other route.
#include <exception>
#include <string>

#include "backends/api/svg_renderer.h"
#include "common/strings.h"
#include "converter/conversion_error.h"
#include "converter/messages.h"
#include "converter/pdf_converter.h"

namespace talvorin {

namespace {

// The renderer failed to load because Cairo, or some other system library, is missing.
bool mentions_system_library(std::string_view load_error) {
  const std::string text = to_lower(load_error);
  return contains(text, "cairo") || contains(text, "library");
}

std::string no_renderer_message(const BackendRegistry& backends) {
  const std::string package = messages::package_name("svg-renderer");
  const std::string required = package + " is required for SVG conversion.";
  if (!mentions_system_library(backends.load_error("svg-renderer")))
    return required + " Install with: " + messages::install_hint({"svg-renderer"});
  return required + "\n\n" + package + " requires Cairo system libraries on Windows.\n" +
         "Install GTK+ (includes Cairo) from: " + std::string(messages::kGtkRuntimeProjectPage) + "\n" +
         "Or download from: " + messages::gtk_runtime_installer_page();
}

}  // namespace

void PDFConverter::_convert_svg_to_pdf(const std::string& input_path, const std::string& output_path) {
  auto* renderer = backends().get<backends::SvgRenderer>();
  if (!renderer) throw ConversionError(no_renderer_message(backends()));
  try {
    renderer->render_file(input_path, output_path);
  } catch (const std::exception& e) {
    throw ConversionError(std::string("Error converting SVG: ") + e.what());
  }
}

}  // namespace talvorin
