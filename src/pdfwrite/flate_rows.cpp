#include "pdfwrite/flate_rows.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "pdfwrite/deflater.h"

namespace talvorin::pdfwrite {

namespace {

// Fast enough for a 100-megapixel image in seconds; the filters do most of the work.
constexpr int kLevel = 3;

enum Filter : unsigned char { kNone = 0, kSub = 1, kUp = 2, kPaeth = 4 };

unsigned char paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<unsigned char>(a);
  return static_cast<unsigned char>(pb <= pc ? b : c);
}

// Fills out (row_bytes + 1) with the filter byte and the filtered row.
void filter_row(Filter filter, const unsigned char* row, const unsigned char* prev, std::size_t n, std::size_t bpp,
                unsigned char* out) {
  out[0] = filter;
  unsigned char* f = out + 1;
  const std::size_t lead = std::min(bpp, n);  // pixels with no left neighbour
  switch (filter) {
    case kNone:
      std::memcpy(f, row, n);
      break;
    case kSub:
      std::memcpy(f, row, lead);
      for (std::size_t i = lead; i < n; ++i) f[i] = static_cast<unsigned char>(row[i] - row[i - bpp]);
      break;
    case kUp:
      for (std::size_t i = 0; i < n; ++i) f[i] = static_cast<unsigned char>(row[i] - prev[i]);
      break;
    case kPaeth:
      for (std::size_t i = 0; i < lead; ++i) f[i] = static_cast<unsigned char>(row[i] - prev[i]);
      for (std::size_t i = lead; i < n; ++i)
        f[i] = static_cast<unsigned char>(row[i] - paeth(row[i - bpp], prev[i], prev[i - bpp]));
      break;
  }
}

// libpng's heuristic: the filter whose output, read as signed bytes, is smallest.
std::size_t cost(const unsigned char* filtered, std::size_t n) {
  std::size_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += static_cast<std::size_t>(std::abs(static_cast<signed char>(filtered[i])));
  return sum;
}

}  // namespace

std::size_t write_flate_rows(PdfFile& out, const unsigned char* rows, std::size_t row_count, std::size_t row_bytes,
                             int bytes_per_pixel) {
  Deflater deflater(kLevel);
  std::size_t written = 0;
  const auto write = [&](std::string_view compressed) {
    out.write(compressed);
    written += compressed.size();
  };
  const std::vector<unsigned char> zeros(row_bytes, 0);
  std::array<std::vector<unsigned char>, 2> candidates{std::vector<unsigned char>(row_bytes + 1),
                                                       std::vector<unsigned char>(row_bytes + 1)};
  for (std::size_t r = 0; r < row_count; ++r) {
    const unsigned char* row = rows + r * row_bytes;
    const unsigned char* prev = r ? row - row_bytes : zeros.data();
    // candidates[0] holds the best so far, candidates[1] the one being tried.
    std::size_t best = SIZE_MAX;
    for (Filter filter : {kNone, kSub, kUp, kPaeth}) {
      filter_row(filter, row, prev, row_bytes, static_cast<std::size_t>(bytes_per_pixel), candidates[1].data());
      const std::size_t c = cost(candidates[1].data() + 1, row_bytes);
      if (c < best) {
        best = c;
        std::swap(candidates[0], candidates[1]);
      }
    }
    // zlib takes at most 4 GB at a time; a row is far smaller.
    write(deflater.feed({reinterpret_cast<const char*>(candidates[0].data()), row_bytes + 1}, false));
  }
  write(deflater.feed({}, true));
  return written;
}

}  // namespace talvorin::pdfwrite
