/*
 * Walks a JPEG's segments by their length fields, without decoding pixels, to gather its size,
 * orientation and fitness for embedding. read_jpeg_facts drives the walk, hands APP1 payloads to
 * exif_orientation and lets end_of_scan find the way past compressed data, which has no length
 * field. byte and be16 check no bounds, so their callers do it first.
 */
#include "converter/jpeg_facts.h"

#include <cstdint>
#include <cstring>

namespace talvorin::image {

namespace {

unsigned byte(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

unsigned be16(std::string_view s, std::size_t i) { return byte(s, i) << 8 | byte(s, i + 1); }

// C4, C8 and CC lie inside the range but mark Huffman tables, a reserved code and arithmetic
// conditioning, not frames.
bool is_sof(unsigned m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// Index of the marker that ends the entropy-coded data starting at pos (0xFF not
// followed by a stuffed zero or a restart marker), or npos when the data runs out.
std::size_t end_of_scan(std::string_view s, std::size_t pos) {
  while (pos + 1 < s.size()) {
    // The last byte is left out of the search, so a hit has a byte after it to read.
    const void* hit = std::memchr(s.data() + pos, 0xFF, s.size() - pos - 1);
    if (!hit) return std::string_view::npos;
    pos = static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
    const unsigned next = byte(s, pos + 1);
    if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7)) return pos;
    // After FF FF only one byte is skipped, as the second FF may itself start the marker: for FF
    // FF D9 the result is the index of the second FF.
    pos += next == 0xFF ? 1 : 2;
  }
  return std::string_view::npos;
}

}  // namespace

int exif_orientation(std::string_view app1) {
  if (app1.size() < 14 || app1.substr(0, 6) != std::string_view("Exif\0\0", 6)) return 1;
  // Offsets inside the block count from the byte-order mark, not from the Exif identifier.
  const std::string_view tiff = app1.substr(6);
  const bool little = tiff.substr(0, 2) == "II";
  if (!little && tiff.substr(0, 2) != "MM") return 1;
  auto u16 = [&](std::size_t i) -> unsigned { return little ? byte(tiff, i) | byte(tiff, i + 1) << 8 : be16(tiff, i); };
  auto u32 = [&](std::size_t i) -> std::uint32_t {
    return little ? u16(i) | static_cast<std::uint32_t>(u16(i + 2)) << 16
                  : static_cast<std::uint32_t>(u16(i)) << 16 | u16(i + 2);
  };
  const std::uint32_t ifd = u32(4);
  // Comparing before subtracting keeps an offset past the end from wrapping round to a huge
  // remainder.
  if (ifd > tiff.size() || tiff.size() - ifd < 2) return 1;
  const unsigned count = u16(ifd);
  for (unsigned n = 0; n < count; ++n) {
    const std::size_t entry = ifd + 2 + 12 * static_cast<std::size_t>(n);
    if (entry + 12 > tiff.size()) return 1;
    if (u16(entry) != 0x0112) continue;
    const unsigned value = u16(entry + 8);
    // Type 3 is a 16-bit value, held in the first two of the entry's four value bytes in either
    // byte order.
    return u16(entry + 2) == 3 && value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

std::optional<JpegFacts> read_jpeg_facts(std::string_view s) {
  if (s.size() < 4 || byte(s, 0) != 0xFF || byte(s, 1) != 0xD8) return std::nullopt;
  JpegFacts facts;
  unsigned sof = 0, precision = 0;
  bool adobe = false, rgb_ids = false, scanned = false;
  std::size_t pos = 2;
  while (true) {
    if (pos >= s.size() || byte(s, pos) != 0xFF) return std::nullopt;
    while (pos < s.size() && byte(s, pos) == 0xFF) ++pos;  // fill bytes
    if (pos >= s.size()) return std::nullopt;
    const unsigned marker = byte(s, pos++);
    if (marker == 0xD9) break;  // end of image
    if (marker == 0x00) return std::nullopt;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (pos + 2 > s.size()) return std::nullopt;
    const std::size_t length = be16(s, pos);
    if (length < 2 || pos + length > s.size()) return std::nullopt;
    const std::string_view body = s.substr(pos + 2, length - 2);
    pos += length;

    if (marker == 0xE1 && facts.orientation == 1) {
      facts.orientation = exif_orientation(body);
    } else if (marker == 0xEE && body.substr(0, 5) == "Adobe") {
      adobe = true;
    } else if (is_sof(marker)) {
      if (sof || body.size() < 6) return std::nullopt;
      sof = marker;
      precision = byte(body, 0);
      facts.height = static_cast<int>(be16(body, 1));
      facts.width = static_cast<int>(be16(body, 3));
      facts.components = static_cast<int>(byte(body, 5));
      // Three components need 6 + 3 * 3 = 15 bytes, which also covers the identifiers read at 6, 9
      // and 12.
      if (body.size() < 6 + 3 * static_cast<std::size_t>(facts.components)) return std::nullopt;
      rgb_ids = facts.components == 3 && body[6] == 'R' && body[9] == 'G' && body[12] == 'B';
    } else if (marker == 0xDA) {
      if (!sof) return std::nullopt;
      scanned = true;
      // pos lands on the FF of the next marker, as the top of the loop expects; a progressive file
      // comes through here once per scan.
      pos = end_of_scan(s, pos);
      if (pos == std::string_view::npos) return std::nullopt;
    }
  }
  if (!sof || !scanned || facts.width <= 0) return std::nullopt;
  // Height 0 means it is given later (DNL), which PDF readers do not expect.
  facts.embeddable = (sof == 0xC0 || sof == 0xC1 || sof == 0xC2) && precision == 8 && facts.height > 0 &&
                     (facts.components == 1 || (facts.components == 3 && (adobe || !rgb_ids)));
  return facts;
}

}  // namespace talvorin::image
