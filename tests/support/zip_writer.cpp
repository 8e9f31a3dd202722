/*
 * Writes ZIP archives field by field, with zlib supplying just the compression and the checksums.
 * Parts first become entries whose compressed bytes, CRC and size are final, so the headers can be
 * written ahead of the data without going back. write_zip() then grows two strings side by side,
 * local headers with data and the central directory, and joins them at the end. Repeated parts are
 * put together from compressed pieces, so their full content is never in memory, though the
 * finished archive is.
 */
#include "support/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace talvorin::test {

namespace {

// Raw deflate of data. With a full flush the output ends on a byte boundary and refers
// to nothing before it, so such pieces can be joined and repeated at will.
std::string deflated(const std::string& data, int flush) {
  z_stream z{};
  // Negative window bits give raw deflate data, without the zlib header and checksum that a ZIP
  // does not hold.
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  // The 64 bytes above the bound leave room for the flush marker, so one deflate call can take the
  // whole input.
  std::string out(deflateBound(&z, data.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, flush);
  out.resize(z.total_out);
  deflateEnd(&z);
  // A full flush ends with Z_OK, a finished stream with Z_STREAM_END.
  if (rc != Z_OK && rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

std::uint32_t crc_of(const std::string& data) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// A part as the ZIP stores it.
struct Entry {
  std::string name;
  std::string compressed;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  bool stored = false;
};

// For a stored part the compressed bytes are the content itself, so both sizes in the header
// agree.
Entry plain_entry(const ZipPart& part) {
  return {part.name, part.stored ? part.content : deflated(part.content, Z_FINISH), crc_of(part.content),
          part.content.size(), part.stored};
}

// head, then whole chunks of about a megabyte of units deflated once and repeated,
// then the remaining units and the tail.
Entry repeated_entry(const RepeatedPart& part) {
  // A unit longer than a megabyte still makes a chunk of one. The unit must not be empty, as its
  // size is the divisor. A one-byte unit gives 1048576 per chunk, so 3000000 repeats make 2 chunks
  // and leave 902848 units for the end piece.
  const std::uint64_t per_chunk = std::max<std::uint64_t>(1, (1 << 20) / part.unit.size());
  std::string chunk;
  for (std::uint64_t i = 0; i < per_chunk; ++i) chunk += part.unit;
  const std::uint64_t chunks = part.repeats / per_chunk;
  std::string end;
  for (std::uint64_t i = chunks * per_chunk; i < part.repeats; ++i) end += part.unit;
  end += part.tail;

  // Head and chunks are flushed, not finished: a finished piece carries the final-block mark, and
  // a reader would stop there. Only the end piece is finished, even when it is empty.
  const std::string chunk_data = deflated(chunk, Z_FULL_FLUSH);
  Entry entry{part.name, deflated(part.head, Z_FULL_FLUSH), crc_of(part.head), part.head.size(), false};
  entry.compressed.reserve(entry.compressed.size() + chunk_data.size() * chunks + 64);
  std::uint32_t chunk_crc = crc_of(chunk);
  for (std::uint64_t i = 0; i < chunks; ++i) {
    entry.compressed += chunk_data;
    // Gives the CRC of the joined content from the two CRCs and the uncompressed length of the
    // second piece, without reading the content again.
    entry.crc = static_cast<std::uint32_t>(crc32_combine(entry.crc, chunk_crc, static_cast<z_off_t>(chunk.size())));
  }
  entry.compressed += deflated(end, Z_FINISH);
  entry.crc = static_cast<std::uint32_t>(crc32_combine(entry.crc, crc_of(end), static_cast<z_off_t>(end.size())));
  entry.size = part.head.size() + chunks * chunk.size() + end.size();
  return entry;
}

void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  // Low half first, which keeps the four bytes little-endian.
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// The fields local and central headers share: version, flags (UTF-8 names), method,
// no date, CRC, sizes, name length.
void common_fields(std::string& out, const Entry& e) {
  put16(out, 20);
  put16(out, 0x0800);
  put16(out, e.stored ? 0 : 8);
  // Time and date are two 16-bit fields, cleared in one write.
  put32(out, 0);
  put32(out, e.crc);
  put32(out, static_cast<std::uint32_t>(e.compressed.size()));
  put32(out, static_cast<std::uint32_t>(e.size));
  put16(out, static_cast<std::uint32_t>(e.name.size()));
}

}  // namespace

void write_zip(const std::string& path, const std::vector<ZipPart>& parts, const std::vector<RepeatedPart>& repeated) {
  std::vector<Entry> entries;
  for (const ZipPart& part : parts) entries.push_back(plain_entry(part));
  for (const RepeatedPart& part : repeated) entries.push_back(repeated_entry(part));

  std::string file, directory;
  for (const Entry& e : entries) {
    // The size fields have 32 bits. The check comes before the output file is opened, so a refused
    // archive leaves nothing on disk.
    if (e.size > 0xFFFFFFFFu || e.compressed.size() > 0xFFFFFFFFu) throw std::runtime_error("no ZIP64 here");
    put32(directory, 0x02014b50);
    put16(directory, 20);  // made by
    common_fields(directory, e);
    put16(directory, 0);  // extra
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    // This entry's local header is appended further down, so the length of file is still the
    // offset where it will start. Writing the local part first would make the directory point past
    // it.
    put32(directory, static_cast<std::uint32_t>(file.size()));
    directory += e.name;

    put32(file, 0x04034b50);
    common_fields(file, e);
    put16(file, 0);  // extra
    file += e.name;
    file += e.compressed;
  }
  // Taken before the directory is appended, while the length is still its start.
  const auto directory_offset = static_cast<std::uint32_t>(file.size());
  file += directory;
  put32(file, 0x06054b50);
  put16(file, 0);
  put16(file, 0);
  // Entries on this disk, then in total; 16 bits hold at most 65535.
  put16(file, static_cast<std::uint32_t>(entries.size()));
  put16(file, static_cast<std::uint32_t>(entries.size()));
  put32(file, static_cast<std::uint32_t>(directory.size()));
  put32(file, directory_offset);
  put16(file, 0);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << file;
  // The explicit flush brings a write error out here; the stream's destructor would swallow it.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::vector<ZipPart> stored(std::vector<ZipPart> parts) {
  for (ZipPart& part : parts) part.stored = true;
  return parts;
}

std::vector<std::size_t> find_signature(const std::string& bytes, std::uint32_t signature) {
  char pattern[4];
  // Lowest byte first: 0x04034b50 becomes 50 4b 03 04, the bytes "PK" and 3, 4.
  for (int i = 0; i < 4; ++i) pattern[i] = static_cast<char>((signature >> (8 * i)) & 0xFF);
  std::vector<std::size_t> at;
  // The length is passed because pattern has no terminating null and may contain zero bytes.
  for (std::size_t i = bytes.find(pattern, 0, 4); i != std::string::npos; i = bytes.find(pattern, i + 1, 4))
    at.push_back(i);
  return at;
}

}  // namespace talvorin::test
