/*
 * Compresses each stream in a single deflate call, reusing one zlib state and one output buffer,
 * so a result must be used up before the next compress.
 */
#include "backends/pdf-layout/flate.h"

#include <limits>
#include <stdexcept>

namespace talvorin::backends::layout {

Deflater::Deflater(int level) {
  if (deflateInit(&z_, level) != Z_OK) throw std::runtime_error("cannot start Flate compression");
}

Deflater::~Deflater() { deflateEnd(&z_); }

std::string_view Deflater::compress(std::string_view data) {
  // Half of uInt's range leaves room for the bound, which is larger than the input, to fit
  // avail_out.
  if (data.size() > std::numeric_limits<uInt>::max() / 2) throw std::runtime_error("stream too large to compress");
  deflateReset(&z_);
  // With room for the bound, one call compresses it all.
  out_.resize(deflateBound(&z_, static_cast<uLong>(data.size())));
  z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z_.avail_in = static_cast<uInt>(data.size());
  z_.next_out = reinterpret_cast<Bytef*>(out_.data());
  z_.avail_out = static_cast<uInt>(out_.size());
  if (deflate(&z_, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("Flate compression failed");
  // avail_out now counts the bytes left unfilled.
  return std::string_view(out_).substr(0, out_.size() - z_.avail_out);
}

}  // namespace talvorin::backends::layout
