/*
 * Opens a ZIP file with libzip and hands out its parts as streams that inflate, count and check
 * their bytes while they are read. Package::open looks up a part, refuses encryption and unknown
 * compression methods, and fills a State that PartStream owns. PartStream::read then draws stored
 * bytes through read_stored or inflate_into and tests the part, ratio and package limits after
 * each piece. Streams point back to their Package for errors and for the shared total, so the
 * Package must outlive them and stay where it is.
 */
#include "backends/common/zip_package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/file_error.h"

namespace talvorin::backends::zip {

namespace {

// Whole megabytes are shortened: 16777216 gives "16 MB", while 1572864 stays "1572864 bytes".
std::string size_text(std::uint64_t bytes) {
  if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes) + " bytes";
}

// The text belongs to the error object, so it is copied before zip_error_fini releases it.
std::string libzip_reason(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string reason = zip_error_strerror(&error);
  zip_error_fini(&error);
  return reason;
}

}  // namespace

// The part's stored bytes come from libzip as they are; stored parts are copied and
// deflated ones inflated here, and either is checked against the directory's CRC.
struct PartStream::State {
  static constexpr std::size_t kInputBytes = 64 * 1024;
  const Package* package = nullptr;
  zip_file_t* file = nullptr;
  std::string name;
  Limits limits;
  std::uint64_t size_bound = 0;        // what this part may inflate to
  std::uint64_t* package_total = nullptr;
  bool deflated = false;
  std::uint32_t expected_crc = 0;
  std::uint64_t expected_size = 0;

  z_stream z{};
  // Set only after inflateInit2 succeeded, so that the destructor does not end a stream that was
  // never set up.
  bool z_ready = false;
  // Not zeroed: a fresh 64 KB of zeros for every part costs more than inflating a small one.
  std::unique_ptr<unsigned char[]> input;
  bool input_ended = false;
  bool stream_ended = false;
  bool finished = false;
  // For a deflated part this counts whole input blocks as they are loaded, so it can run up to 64
  // KB ahead of what inflate has used.
  std::uint64_t consumed = 0;  // stored bytes read so far
  std::uint64_t inflated = 0;
  std::uint32_t crc = 0;

  ~State() {
    if (z_ready) inflateEnd(&z);
    if (file) zip_fclose(file);
  }

  [[noreturn]] void damaged(const std::string& reason) const {
    throw package->error(name + " cannot be read (" + reason + ")");
  }

  std::size_t read_stored(void* into, std::size_t size) {
    const zip_int64_t got = zip_fread(file, into, size);
    if (got < 0) damaged(zip_error_strerror(zip_file_get_error(file)));
    consumed += static_cast<std::uint64_t>(got);
    return static_cast<std::size_t>(got);
  }

  // Returns 0 only at the end of the deflate stream, because read takes 0 as the end of the part.
  // Some input yields no output yet, so the loop goes on until at least one byte is out or the
  // stream ends.
  std::size_t inflate_into(char* buffer, std::size_t size) {
    if (stream_ended) return 0;
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = static_cast<uInt>(size);
    while (z.avail_out == size) {
      if (z.avail_in == 0 && !input_ended) {
        const std::size_t got = read_stored(input.get(), kInputBytes);
        input_ended = got == 0;
        z.next_in = input.get();
        z.avail_in = static_cast<uInt>(got);
      }
      const int rc = ::inflate(&z, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        stream_ended = true;
        break;
      }
      // Z_BUF_ERROR only means that inflate could make no progress. With input still to come, the
      // next round refills the buffer; with none left, the data was cut off.
      if (rc == Z_BUF_ERROR && z.avail_in == 0 && input_ended) damaged("its data ends early");
      if (rc != Z_OK && rc != Z_BUF_ERROR) damaged(z.msg ? z.msg : "invalid deflate data");
    }
    return size - z.avail_out;
  }

  // Runs when a read yields no more bytes, so CRC and size are checked only for a caller that
  // reads until 0. One that stops early has had neither confirmed.
  void finish() {
    if (finished) return;
    finished = true;
    if (crc != expected_crc) damaged("CRC error");
    if (inflated != expected_size) damaged("its size differs from the directory's");
  }
};

// These members are defined here because unique_ptr needs the complete State to destroy it.
PartStream::PartStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
PartStream::PartStream(PartStream&&) noexcept = default;
PartStream& PartStream::operator=(PartStream&&) noexcept = default;
PartStream::~PartStream() = default;

const std::string& PartStream::name() const { return state_->name; }

std::size_t PartStream::read(char* buffer, std::size_t size) {
  State& s = *state_;
  if (s.finished || size == 0) return 0;
  // Ask for one byte past the bound at most, so that passing it shows.
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, s.size_bound - s.inflated + 1));
  // With a bound of 100 and 100 bytes already out, one byte is asked for: getting it proves the
  // part too large, getting none means it ended exactly at the bound.
  const std::size_t got = s.deflated ? s.inflate_into(buffer, want) : s.read_stored(buffer, want);
  if (got == 0) {
    s.finish();
    return 0;
  }
  // The checksum covers the inflated bytes, as the ZIP directory records it, and is carried from
  // piece to piece.
  s.crc = static_cast<std::uint32_t>(crc32(s.crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(got)));
  s.inflated += got;
  const std::string bomb = "Refusing a likely zip bomb: ";
  if (s.inflated > s.size_bound) throw s.package->error(bomb + s.name + " inflates beyond " + size_text(s.size_bound));
  // Small parts are exempt up to ratio_free_bytes, since short repetitive text can shrink a great
  // deal. Beyond that, a ratio of 100 would let 65536 consumed bytes yield at most 6553600. The
  // floor of 1 keeps the product from being zero.
  if (s.inflated > s.limits.ratio_free_bytes && s.inflated > s.limits.ratio * std::max<std::uint64_t>(s.consumed, 1))
    throw s.package->error(bomb + s.name + " inflates beyond " + std::to_string(s.limits.ratio) +
                           " times its compressed size");
  *s.package_total += got;
  // The total belongs to the Package and grows across all its streams, so many parts that each
  // stay within their own bound can still exceed it together. Reading a part twice counts it
  // twice.
  if (*s.package_total > s.limits.package_bytes)
    throw s.package->error(bomb + "the package inflates beyond " + size_text(s.limits.package_bytes));
  return got;
}

Package::Package(const std::string& path, Limits limits) : path_(path), limits_(limits) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw file_error(errno, path);
  struct stat facts;
  if (::fstat(fd, &facts) != 0 || S_ISDIR(facts.st_mode)) {
    const int error = S_ISDIR(facts.st_mode) ? EISDIR : errno;
    ::close(fd);
    throw file_error(error, path);
  }
  // libzip takes an empty file for an empty archive.
  int code = facts.st_size == 0 ? ZIP_ER_NOZIP : 0;
  // On success libzip takes over the descriptor and closes it with the archive. On failure it
  // stays with the caller, hence the close in the branch below.
  if (code == 0) archive_ = zip_fdopen(fd, 0, &code);
  if (!archive_) {
    ::close(fd);
    throw error(libzip_reason(code));
  }
}

Package::~Package() {
  // Closes the archive without writing anything back, unlike zip_close.
  if (archive_) zip_discard(archive_);
}

std::vector<std::string> Package::entries() const {
  std::vector<std::string> names;
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i)
    if (const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0)) names.emplace_back(name);
  return names;
}

// Ignores case just as open does, so a part found here is also found there. The copy supplies the
// terminating null that libzip needs and a string_view does not promise.
bool Package::contains(std::string_view part) const {
  return zip_name_locate(archive_, std::string(part).c_str(), ZIP_FL_NOCASE) >= 0;
}

// Reads until the stream returns 0, which also triggers the CRC and size check, so the caller gets
// the whole verified part or an exception, not a partial result.
std::string Package::read(std::string_view part, std::uint64_t max_bytes) {
  PartStream stream = open(part, max_bytes);
  std::string data;
  char buffer[64 * 1024];
  while (const std::size_t got = stream.read(buffer, sizeof buffer)) data.append(buffer, got);
  return data;
}

PartStream Package::open(std::string_view part) { return open(part, limits_.part_bytes); }

PartStream Package::open(std::string_view part, std::uint64_t max_bytes) {
  auto state = std::make_unique<PartStream::State>();
  // Package and name come first because damaged uses both. The name is the caller's spelling,
  // which may differ in case from the entry's.
  state->package = this;
  state->name = std::string(part);
  const zip_int64_t index = zip_name_locate(archive_, state->name.c_str(), ZIP_FL_NOCASE);
  if (index < 0) throw error("The package has no part " + state->name);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0) state->damaged(zip_strerror(archive_));
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
    throw error(state->name + " is encrypted");
  if (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE)
    throw error(state->name + " uses a compression method packages do not use (" + std::to_string(stat.comp_method) +
                ")");

  state->limits = limits_;
  // A caller can tighten the configured part limit but not raise it.
  state->size_bound = std::min(limits_.part_bytes, max_bytes);
  state->package_total = &inflated_;
  state->deflated = stat.comp_method == ZIP_CM_DEFLATE;
  state->expected_crc = stat.crc;
  state->expected_size = stat.size;
  state->crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  if (state->deflated) {
    // Negative window bits select raw deflate: ZIP entries carry no zlib header or trailer.
    if (inflateInit2(&state->z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    state->z_ready = true;
    state->input = std::make_unique_for_overwrite<unsigned char[]>(PartStream::State::kInputBytes);
  }
  // ZIP_FL_COMPRESSED makes libzip deliver the bytes as stored. Without it libzip would inflate
  // them itself, and consumed could no longer serve the ratio test.
  state->file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED);
  if (!state->file) state->damaged(zip_strerror(archive_));
  return PartStream(std::move(state));
}

// Returns the exception instead of throwing it, so that each caller writes the throw and control
// flow stays visible there.
std::runtime_error Package::error(const std::string& reason) const {
  return std::runtime_error(reason + ": '" + path_ + "'");
}

}  // namespace talvorin::backends::zip
