// The codec's use of libvips: started once for the process, images held by
// reference, failures turned into exceptions with libvips' own text.
#pragma once

#include <vips/vips.h>

#include <string>
#include <utility>

namespace talvorin::image {

// Starts libvips once, whichever thread asks first; throws when it cannot start.
void start_vips();

// Holds one reference to a VipsImage.
class VipsRef {
 public:
  VipsRef() = default;
  explicit VipsRef(VipsImage* image) : image_(image) {}
  // A further reference to an image held elsewhere.
  static VipsRef share(VipsImage* image) {
    g_object_ref(image);
    return VipsRef(image);
  }
  ~VipsRef() { reset(); }
  VipsRef(VipsRef&& other) noexcept : image_(std::exchange(other.image_, nullptr)) {}
  VipsRef& operator=(VipsRef&& other) noexcept {
    if (this != &other) {
      reset();
      image_ = std::exchange(other.image_, nullptr);
    }
    return *this;
  }
  VipsRef(const VipsRef&) = delete;
  VipsRef& operator=(const VipsRef&) = delete;

  VipsImage* get() const { return image_; }
  VipsImage* operator->() const { return image_; }
  explicit operator bool() const { return image_ != nullptr; }
  void reset() {
    if (image_) g_object_unref(image_);
    image_ = nullptr;
  }

 private:
  VipsImage* image_ = nullptr;
};

// Throws std::runtime_error with libvips' pending error text (or fallback) and clears it.
[[noreturn]] void fail_with_vips_error(const std::string& fallback);

// Runs a libvips operation that makes an image, op(&out) -> status, and returns
// the image or throws.
template <class Operation>
VipsRef make_image(Operation op, const std::string& fallback) {
  VipsImage* out = nullptr;
  if (op(&out) != 0) {
    if (out) g_object_unref(out);
    fail_with_vips_error(fallback);
  }
  return VipsRef(out);
}

}  // namespace talvorin::image
