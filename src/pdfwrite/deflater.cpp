/*
 * Compresses with one z_stream and one output buffer, which both methods reuse, so each call
 * overwrites the bytes the last one returned. streaming_ remembers whether feed is inside a
 * stream, and so whether its next piece must reset zlib first.
 */
#include "pdfwrite/deflater.h"

#include <limits>
#include <stdexcept>

namespace talvorin::pdfwrite {

namespace {

constexpr std::size_t kChunk = 1 << 18;

}  // namespace

Deflater::Deflater(int level) {
  if (deflateInit(&z_, level) != Z_OK) throw std::runtime_error("cannot start Flate compression");
}

Deflater::~Deflater() { deflateEnd(&z_); }

std::string_view Deflater::compress(std::string_view data) {
  // Half the range leaves room for the bound, which exceeds the data size and must still fit
  // avail_out.
  if (data.size() > std::numeric_limits<uInt>::max() / 2) throw std::runtime_error("stream too large to compress");
  deflateReset(&z_);
  // The reset also abandons a stream that feed had begun.
  streaming_ = false;
  // With room for the bound, one call compresses it all.
  out_.resize(deflateBound(&z_, static_cast<uLong>(data.size())));
  z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z_.avail_in = static_cast<uInt>(data.size());
  z_.next_out = reinterpret_cast<Bytef*>(out_.data());
  z_.avail_out = static_cast<uInt>(out_.size());
  if (deflate(&z_, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("Flate compression failed");
  return std::string_view(out_).substr(0, out_.size() - z_.avail_out);
}

std::string_view Deflater::feed(std::string_view data, bool finish) {
  if (data.size() > std::numeric_limits<uInt>::max()) throw std::runtime_error("piece too large to compress");
  if (!streaming_) deflateReset(&z_);
  streaming_ = !finish;
  const int flush = finish ? Z_FINISH : Z_NO_FLUSH;
  z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z_.avail_in = static_cast<uInt>(data.size());
  std::size_t produced = 0;
  int status;
  do {
    // Growing may move the buffer, so next_out is worked out again in each round.
    if (out_.size() < produced + kChunk) out_.resize(produced + kChunk);
    z_.next_out = reinterpret_cast<Bytef*>(out_.data() + produced);
    z_.avail_out = static_cast<uInt>(kChunk);
    status = deflate(&z_, flush);
    // Z_BUF_ERROR passes: it only means that no progress was possible.
    if (status == Z_STREAM_ERROR) throw std::runtime_error("Flate compression failed");
    // A completely filled chunk may leave output pending inside zlib, hence another round.
    produced += kChunk - z_.avail_out;
  } while (z_.avail_out == 0 || (finish && status != Z_STREAM_END));
  return std::string_view(out_).substr(0, produced);
}

}  // namespace talvorin::pdfwrite
