// svg-renderer: librsvg draws the file on a Cairo PDF surface, so the page holds
// vectors and text, not a picture of them.
//
// librsvg gets the file's bytes without a base file: links to other files and
// addresses (images, style sheets, XInclude) have nothing to resolve against and
// are not loaded; only data: addresses inside the file are. Entity references are
// weighed before librsvg sees them (entity_budget.h).
#include "backends/api/svg_renderer.h"

#include <cairo-pdf.h>
#include <librsvg/rsvg.h>
#include <libxml/parser.h>

#include <memory>
#include <stdexcept>

#include "backends/api/backend.h"
#include "backends/svg-renderer/entity_budget.h"
#include "common/file_bytes.h"

namespace talvorin::backends {

namespace {

constexpr double kPixelsPerInch = 96;  // CSS pixels, as browsers and rsvg-convert take them
constexpr double kPointsPerPixel = 72 / kPixelsPerInch;

struct Size {
  double width, height;
};

[[noreturn]] void fail_with(GError* error, const char* otherwise) {
  const std::string message = error && error->message ? error->message : otherwise;
  if (error) g_error_free(error);
  throw std::runtime_error(message);
}

// Width and height when the drawing gives them in absolute units, else its view
// box, else the extent of what it draws from the origin.
Size drawing_size(RsvgHandle* handle) {
  double width = 0, height = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) && width > 0 && height > 0)
    return {width, height};

  gboolean has_width, has_height, has_view_box;
  RsvgLength ignored_width, ignored_height;
  RsvgRectangle view_box;
  rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &ignored_width, &has_height, &ignored_height,
                                       &has_view_box, &view_box);
  if (has_view_box && view_box.width > 0 && view_box.height > 0) return {view_box.width, view_box.height};

  // Without a view box nothing scales, so any viewport gives the same extent.
  const RsvgRectangle viewport{0, 0, 100, 100};
  RsvgRectangle ink, logical;
  GError* error = nullptr;
  if (!rsvg_handle_get_geometry_for_layer(handle, nullptr, &viewport, &ink, &logical, &error))
    fail_with(error, "The drawing's extent cannot be measured");
  if (ink.width > 0 && ink.height > 0 && ink.x + ink.width > 0 && ink.y + ink.height > 0)
    return {ink.x + ink.width, ink.y + ink.height};
  throw std::runtime_error("The drawing has no size: no width and height, no view box and nothing drawn");
}

// Cairo's own words ("error while writing to output stream"): a message naming Cairo
// would read as a missing Cairo library to the run's failure classifier.
void check_cairo(cairo_status_t status) {
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(status));
}

class RsvgRenderer final : public SvgRenderer {
 public:
  RsvgRenderer() { xmlInitParser(); }

  void render_file(const std::string& svg_path, const std::string& output_path) override {
    const std::string svg = read_file_bytes(svg_path);
    check_entity_budget(svg, svg_path);

    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, decltype(&g_object_unref)> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error), g_object_unref);
    if (!handle) fail_with(error, "librsvg could not read the drawing");
    rsvg_handle_set_dpi(handle.get(), kPixelsPerInch);
    const Size size = drawing_size(handle.get());

    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_pdf_surface_create(output_path.c_str(), size.width * kPointsPerPixel, size.height * kPointsPerPixel),
        cairo_surface_destroy);
    check_cairo(cairo_surface_status(surface.get()));
    {
      std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
      cairo_scale(cr.get(), kPointsPerPixel, kPointsPerPixel);
      const RsvgRectangle viewport{0, 0, size.width, size.height};
      if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error))
        fail_with(error, "librsvg could not draw the drawing");
      check_cairo(cairo_status(cr.get()));
    }
    cairo_surface_finish(surface.get());
    check_cairo(cairo_surface_status(surface.get()));
  }
};

}  // namespace

}  // namespace talvorin::backends

TALVORIN_BACKEND(talvorin::backends::SvgRenderer, new talvorin::backends::RsvgRenderer())
