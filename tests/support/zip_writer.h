// ZIP files built by the tests with zlib alone: packages of a few parts, and zip bombs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace talvorin::test {

struct ZipPart {
  std::string name;
  std::string content;
  bool stored = false;  // kept as it is, not deflated
};

// A part of head, unit repeated, tail, deflated without ever being held whole. A
// gigabyte of one repeated byte or tag deflates to about a megabyte: a zip bomb.
struct RepeatedPart {
  std::string name;
  std::string head;
  std::string unit;
  std::uint64_t repeats = 0;
  std::string tail;
};

// Writes a ZIP file of the parts, then the repeated parts, all deflated.
void write_zip(const std::string& path, const std::vector<ZipPart>& parts,
               const std::vector<RepeatedPart>& repeated = {});

// The parts, each to be kept as it is.
std::vector<ZipPart> stored(std::vector<ZipPart> parts);

// The offsets of a signature's occurrences in a file's bytes (little-endian), for
// tests that doctor a ZIP's headers.
std::vector<std::size_t> find_signature(const std::string& bytes, std::uint32_t signature);

}  // namespace talvorin::test
