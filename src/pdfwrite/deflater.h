// Flate compression of a PDF's streams, one after another with one zlib state.
#pragma once

#include <zlib.h>

#include <string>
#include <string_view>

namespace talvorin::pdfwrite {

class Deflater {
 public:
  explicit Deflater(int level);
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // A whole stream at once: the compressed form of data, valid until the next call.
  std::string_view compress(std::string_view data);

  // A stream fed in pieces: the compressed bytes this piece gives (often none), valid
  // until the next call. The piece with finish set ends the stream; the next piece
  // begins a new one.
  std::string_view feed(std::string_view data, bool finish);

 private:
  z_stream z_{};
  std::string out_;
  bool streaming_ = false;
};

}  // namespace talvorin::pdfwrite
