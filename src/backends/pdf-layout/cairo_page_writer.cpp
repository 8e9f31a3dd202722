#include "backends/pdf-layout/cairo_page_writer.h"

#include <cairo-pdf.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace talvorin::backends::layout {

namespace {

std::runtime_error system_error(int error, const std::string& path) {
  return std::runtime_error(std::string(std::strerror(error)) + ": '" + path + "'");
}

}  // namespace

CairoPageWriter::CairoPageWriter(const std::string& path, PageSize page) : path_(path) {
  if (!(page.width > 0 && page.height > 0)) throw std::runtime_error("page size must be positive");
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) throw system_error(errno, path);
  surface_ = cairo_pdf_surface_create_for_stream(&CairoPageWriter::write, this, page.width, page.height);
  cr_ = cairo_create(surface_);
}

CairoPageWriter::~CairoPageWriter() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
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
  cairo_set_scaled_font(cr_, run.font);
  cairo_show_text_glyphs(cr_, text.data(), static_cast<int>(text.size()), glyphs.data(), static_cast<int>(glyphs.size()),
                         clusters.data(), static_cast<int>(clusters.size()),
                         run.backward ? CAIRO_TEXT_CLUSTER_FLAG_BACKWARD : cairo_text_cluster_flags_t{});
}

void CairoPageWriter::next_page() { cairo_show_page(cr_); }

void CairoPageWriter::finish() {
  const cairo_status_t drawing = cairo_status(cr_);
  cairo_destroy(cr_);
  cr_ = nullptr;
  cairo_surface_finish(surface_);
  const cairo_status_t writing = cairo_surface_status(surface_);
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  if (std::fflush(file_) != 0 && !write_error_) write_error_ = errno;
  if (std::fclose(file_) != 0 && !write_error_) write_error_ = errno;
  file_ = nullptr;
  if (write_error_) throw system_error(write_error_, path_);
  if (drawing != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(drawing));
  if (writing != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(writing));
}

}  // namespace talvorin::backends::layout
