// ZIP packages (DOCX, XLSX) read with bounds on what they inflate.
//
// The sizes a ZIP's directory states are not trusted: every part is counted while it
// inflates, and reading stops as soon as a part, or the whole package, passes its
// bound, or a part inflates far beyond its compressed size. A zip bomb is refused
// after inflating at most a bounded amount, in bounded memory.
//
// A Package is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace talvorin::backends::zip {

struct Limits {
  // What one part may inflate to.
  std::uint64_t part_bytes = std::uint64_t{1} << 30;
  // What all parts read from one package may inflate to, together.
  std::uint64_t package_bytes = std::uint64_t{2} << 30;
  // How many times the compressed bytes it has come from a part may inflate to, once
  // past ratio_free_bytes: XML compresses 5 to 50 times, a zip bomb 300 to 1000 times.
  std::uint64_t ratio = 200;
  std::uint64_t ratio_free_bytes = std::uint64_t{16} << 20;
};

class Package;

// One part being inflated, read in pieces. It inflates the part itself (zlib), so
// that it knows at every moment how many compressed bytes the output came from.
class PartStream {
 public:
  PartStream(PartStream&&) noexcept;
  PartStream& operator=(PartStream&&) noexcept;
  ~PartStream();

  // Reads up to size bytes; 0 at the end of the part. Throws std::runtime_error
  // when the data is damaged or a bound is passed.
  std::size_t read(char* buffer, std::size_t size);
  const std::string& name() const;

 private:
  friend class Package;
  struct State;
  explicit PartStream(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

class Package {
 public:
  // Opens the ZIP file at path. Throws std::runtime_error with the reason and the path
  // ("Not a zip archive: '/in/a.docx'").
  explicit Package(const std::string& path, Limits limits = {});
  ~Package();
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  const std::string& path() const { return path_; }

  // The names of the entries, in directory order.
  std::vector<std::string> entries() const;
  // Whether a part of that name exists; names compare without regard to letter case,
  // as package part names do.
  bool contains(std::string_view part) const;

  // The whole part, inflated, at most max_bytes (and within the limits). Throws
  // std::runtime_error when it is missing, damaged or too large.
  std::string read(std::string_view part, std::uint64_t max_bytes = std::uint64_t{64} << 20);
  // The part for reading in pieces, within the limits. Throws when it is missing.
  PartStream open(std::string_view part);

  // What the package has inflated so far, over all parts.
  std::uint64_t inflated_bytes() const { return inflated_; }

  // A failure about this package: the reason, then its path in quotes.
  std::runtime_error error(const std::string& reason) const;

 private:
  PartStream open(std::string_view part, std::uint64_t max_bytes);

  std::string path_;
  Limits limits_;
  ::zip* archive_ = nullptr;
  std::uint64_t inflated_ = 0;
};

}  // namespace talvorin::backends::zip
