#include "converter/image_codec.h"

#include <atomic>
#include <optional>
#include <stdexcept>

#include "backends/api/heif_codec.h"
#include "converter/image_prepare.h"
#include "converter/image_sources.h"
#include "converter/image_vips.h"
#include "converter/jpeg_facts.h"
#include "converter/text_reading.h"
#include "pdfwrite/image_pdf.h"

namespace talvorin {

namespace {

// The decoder heif-codec brought; modules stay loaded for the life of the process.
std::atomic<const backends::HeifCodec*> joined_heif{nullptr};

}  // namespace

void join_heif_codec(const backends::HeifCodec* heif_codec) { joined_heif.store(heif_codec); }

namespace image {

struct Image::State {
  std::string path;
  Format format = Format::Jpeg;
  const backends::HeifCodec* heif = nullptr;
  int orientation = 1;  // still to apply
  int stored_width = 0;
  int stored_height = 0;

  // A JPEG whose own bytes can be drawn.
  std::string jpeg;
  std::optional<JpegFacts> jpeg_facts;

  VipsRef decoded;  // the first frame, decoded lazily
  // The prepared pixels page_data() hands out: libvips' buffer, or its one-bit packing.
  std::unique_ptr<void, decltype(&g_free)> pixel_memory{nullptr, g_free};
  std::vector<unsigned char> packed;
  std::string_view pixels;
  int channels = 3;
  int bits = 8;

  bool embeds_jpeg() const { return jpeg_facts && jpeg_facts->embeddable; }

  VipsImage* source() {
    if (!decoded) {
      start_vips();
      decoded = load(path, format, heif);
    }
    return decoded.get();
  }

  // The pixels ready for a page, still as stored (not turned).
  VipsRef prepared() { return prepare(source()); }
};

namespace {

bool swaps_sides(int orientation) { return orientation >= 5 && orientation <= 8; }

// A JPEG the writing libvips makes in memory; freed with g_free.
struct VipsBuffer {
  void* data = nullptr;
  std::size_t size = 0;
  ~VipsBuffer() { g_free(data); }
  std::string_view view() const { return {static_cast<const char*>(data), size}; }
};

}  // namespace

Image::Image(std::unique_ptr<State> state) : state_(std::move(state)) {}
Image::~Image() = default;
Image::Image(Image&&) noexcept = default;
Image& Image::operator=(Image&&) noexcept = default;

Image Image::open(const std::string& path, bool auto_rotate) {
  auto state = std::make_unique<State>();
  state->path = path;
  state->heif = joined_heif.load();
  const std::optional<Format> format = identify(read_head(path), state->heif);
  if (!format) throw std::runtime_error("cannot identify image file '" + path + "'");
  state->format = *format;

  int orientation = 1;
  if (state->format == Format::Jpeg) {
    // A sound JPEG is drawn from its own bytes: it is never decoded.
    state->jpeg = read_file_bytes(path);
    state->jpeg_facts = read_jpeg_facts(state->jpeg);
  }
  if (state->embeds_jpeg()) {
    state->stored_width = state->jpeg_facts->width;
    state->stored_height = state->jpeg_facts->height;
    state->channels = state->jpeg_facts->components;
    orientation = state->jpeg_facts->orientation;
  } else {
    state->jpeg.clear();
    VipsImage* source = state->source();
    state->stored_width = source->Xsize;
    state->stored_height = source->Ysize;
    // HEIF pixels arrive upright; libvips reads the others' EXIF or TIFF tag.
    orientation = vips_image_get_orientation(source);
  }
  if (auto_rotate && orientation >= 2 && orientation <= 8) state->orientation = orientation;
  return Image(std::move(state));
}

int Image::width() const { return swaps_sides(state_->orientation) ? state_->stored_height : state_->stored_width; }

int Image::height() const { return swaps_sides(state_->orientation) ? state_->stored_width : state_->stored_height; }

ImageData Image::page_data() {
  State& s = *state_;
  ImageData data;
  data.width = s.stored_width;
  data.height = s.stored_height;
  data.orientation = s.orientation;
  if (s.embeds_jpeg()) {
    data.kind = ImageData::Kind::Jpeg;
    data.channels = s.channels;
    data.data = s.jpeg;
    return data;
  }
  if (s.pixels.empty()) {
    VipsRef prepared = s.prepared();
    // The one full copy of the pixels; the decoder streams into it.
    std::size_t size = 0;
    s.pixel_memory.reset(vips_image_write_to_memory(prepared.get(), &size));
    if (!s.pixel_memory) fail_with_vips_error("cannot decode image file '" + s.path + "'");
    s.channels = prepared->Bands;
    prepared.reset();
    s.decoded.reset();
    s.pixels = {static_cast<const char*>(s.pixel_memory.get()), size};
    if (s.channels == 1) {
      if (auto packed =
              pack_bilevel(reinterpret_cast<const unsigned char*>(s.pixels.data()), s.stored_width, s.stored_height)) {
        s.packed = std::move(*packed);
        s.pixel_memory.reset();
        s.pixels = {reinterpret_cast<const char*>(s.packed.data()), s.packed.size()};
        s.bits = 1;
      }
    }
  }
  data.kind = ImageData::Kind::Pixels;
  data.channels = s.channels;
  data.bits = s.bits;
  data.data = s.pixels;
  return data;
}

void Image::save_jpeg(const std::string& path, int quality) {
  VipsRef pixels = state_->prepared();
  if (state_->orientation != 1) {
    // Turning reads the pixels out of order: hold them in memory first.
    VipsImage* in_memory = vips_image_copy_memory(pixels.get());
    if (!in_memory) fail_with_vips_error("cannot decode image file '" + state_->path + "'");
    pixels = upright(VipsRef(in_memory).get(), state_->orientation);
  }
  if (vips_jpegsave(pixels.get(), path.c_str(), "Q", quality, "strip", TRUE, nullptr) != 0)
    fail_with_vips_error("cannot write JPEG file '" + path + "'");
}

void Image::write_pdf(const std::string& path, double dpi, int quality) {
  VipsRef pixels = state_->prepared();
  VipsBuffer jpeg;
  if (vips_jpegsave_buffer(pixels.get(), &jpeg.data, &jpeg.size, "Q", quality, "strip", TRUE, nullptr) != 0)
    fail_with_vips_error("cannot encode image file '" + state_->path + "' as JPEG");

  ImageData data;
  data.kind = ImageData::Kind::Jpeg;
  data.width = pixels->Xsize;
  data.height = pixels->Ysize;
  data.channels = pixels->Bands;
  data.data = jpeg.view();
  data.orientation = state_->orientation;
  const double points_per_pixel = 72.0 / dpi;
  const PageSize page{width() * points_per_pixel, height() * points_per_pixel};
  pdfwrite::write_image_pdf(path, page, {0, 0, page.width, page.height}, data);
}

}  // namespace image

}  // namespace talvorin
