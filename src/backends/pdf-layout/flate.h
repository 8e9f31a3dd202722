// Flate compression of a PDF's streams, one after another with one zlib state.
#pragma once

#include <zlib.h>

#include <string>
#include <string_view>

namespace talvorin::backends::layout {

class Deflater {
 public:
  explicit Deflater(int level);
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // The compressed form of data, valid until the next call.
  std::string_view compress(std::string_view data);

 private:
  z_stream z_{};
  std::string out_;
};

}  // namespace talvorin::backends::layout
