#include "backends/pdf-layout/cairo_page_writer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cerrno>
#include <stdexcept>

#include "backends/pdf-layout/font_lock.h"
#include "common/file_error.h"

namespace talvorin::backends::layout {

CairoPageWriter::CairoPageWriter(const std::string& path, PageSize page) : path_(path) {
  if (!(page.width > 0 && page.height > 0)) throw std::runtime_error("page size must be positive");
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) throw file_error(errno, path);
  surface_ = cairo_pdf_surface_create_for_stream(&CairoPageWriter::write, this, page.width, page.height);
  cr_ = cairo_create(surface_);
}

CairoPageWriter::~CairoPageWriter() {
  {
    // The surface may hold the last reference to a font.
    const auto fonts = lock_cairo_fonts();
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
  }
  if (file_) std::fclose(file_);
}

cairo_status_t CairoPageWriter::write(void* closure, const unsigned char* data, unsigned int length) {
  auto* self = static_cast<CairoPageWriter*>(closure);
  if (self->write_error_) return CAIRO_STATUS_WRITE_ERROR;
  if (std::fwrite(data, 1, length, self->file_) != length) {
    self->write_error_ = errno ? errno : EIO;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

void CairoPageWriter::show(const GlyphRun& run, std::span<const cairo_glyph_t> glyphs,
                           std::span<const cairo_text_cluster_t> clusters, std::string_view text) {
  const auto fonts = lock_cairo_fonts();
  cairo_set_scaled_font(cr_, run.font);
  if (has_colour_glyphs(run.font)) {
    show_colour_glyphs(glyphs);
    return;
  }
  cairo_show_text_glyphs(cr_, text.data(), static_cast<int>(text.size()), glyphs.data(), static_cast<int>(glyphs.size()),
                         clusters.data(), static_cast<int>(clusters.size()),
                         run.backward ? CAIRO_TEXT_CLUSTER_FLAG_BACKWARD : cairo_text_cluster_flags_t{});
}

// Cairo 1.16 paints a colour glyph (emoji) as an image, and names an image that a
// page shows twice twice in the page's resources, which PDF forbids. A group of its
// own for each glyph names its image once. (Cairo keeps no text for such glyphs.)
void CairoPageWriter::show_colour_glyphs(std::span<const cairo_glyph_t> glyphs) {
  for (const cairo_glyph_t& glyph : glyphs) {
    cairo_push_group(cr_);
    cairo_show_glyphs(cr_, &glyph, 1);
    cairo_pop_group_to_source(cr_);
    cairo_paint(cr_);
  }
  cairo_set_source_rgb(cr_, 0, 0, 0);
}

bool CairoPageWriter::has_colour_glyphs(cairo_scaled_font_t* font) {
  const auto known = colour_fonts_.find(font);
  if (known != colour_fonts_.end()) return known->second;
  bool colour = false;
  if (cairo_scaled_font_get_type(font) == CAIRO_FONT_TYPE_FT) {
    if (FT_Face face = cairo_ft_scaled_font_lock_face(font)) {
      colour = FT_HAS_COLOR(face);
      cairo_ft_scaled_font_unlock_face(font);
    }
  }
  return colour_fonts_[font] = colour;
}

// Each page is drawn from its recording here, glyph outlines and all.
void CairoPageWriter::next_page() {
  const auto fonts = lock_cairo_fonts();
  cairo_show_page(cr_);
}

void CairoPageWriter::finish() {
  cairo_status_t drawing, writing;
  {
    const auto fonts = lock_cairo_fonts();  // the last page, and the fonts cut down and embedded
    drawing = cairo_status(cr_);
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    writing = cairo_surface_status(surface_);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
  }
  if (std::fflush(file_) != 0 && !write_error_) write_error_ = errno;
  if (std::fclose(file_) != 0 && !write_error_) write_error_ = errno;
  file_ = nullptr;
  if (write_error_) throw file_error(write_error_, path_);
  if (drawing != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(drawing));
  if (writing != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(writing));
}

}  // namespace talvorin::backends::layout
