#include "backends/workbook-reader/compound_file.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace talvorin::backends::workbook {

namespace {

constexpr std::string_view kSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::uint32_t kLastRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::size_t kHeaderFatEntries = 109;
constexpr std::size_t kDirectoryEntry = 128;

[[noreturn]] void damaged(const std::string& what) { throw std::runtime_error("damaged compound file: " + what); }

std::uint32_t u32(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) damaged("a field lies past the end");
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
std::uint16_t u16(std::string_view s, std::size_t at) {
  if (at + 2 > s.size()) damaged("a field lies past the end");
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

class CompoundFile {
 public:
  explicit CompoundFile(std::string_view file) : file_(file) {
    if (!is_compound_file(file)) damaged("no compound file header");
    const unsigned shift = u16(file, 0x1E);
    const unsigned mini_shift = u16(file, 0x20);
    if ((shift != 9 && shift != 12) || mini_shift != 6) damaged("unknown sector size");
    sector_size_ = std::size_t{1} << shift;
    mini_cutoff_ = u32(file, 0x38);
    sector_count_ = file.size() / sector_size_;  // sectors after the header, at most

    // The allocation table's own sectors: 109 in the header, the rest in a chain.
    std::vector<std::uint32_t> fat_sectors;
    const std::uint32_t fat_count = u32(file, 0x2C);
    if (fat_count > sector_count_) damaged("too many allocation sectors");
    for (std::size_t i = 0; i < kHeaderFatEntries && fat_sectors.size() < fat_count; ++i)
      fat_sectors.push_back(u32(file, 0x4C + 4 * i));
    std::uint32_t difat = u32(file, 0x44);
    for (std::size_t hops = 0; difat <= kLastRegularSector && fat_sectors.size() < fat_count; ++hops) {
      if (hops > sector_count_) damaged("the allocation chain loops");
      const std::string_view s = sector(difat);
      for (std::size_t i = 0; i + 4 < sector_size_ && fat_sectors.size() < fat_count; i += 4)
        fat_sectors.push_back(u32(s, i));
      difat = u32(s, sector_size_ - 4);
    }
    for (std::uint32_t fs : fat_sectors) {
      const std::string_view s = sector(fs);
      for (std::size_t i = 0; i < sector_size_; i += 4) fat_.push_back(u32(s, i));
    }

    directory_ = regular_chain(u32(file, 0x30));
    const std::uint32_t mini_fat_start = u32(file, 0x3C);
    if (mini_fat_start <= kLastRegularSector) {
      const std::string mini_fat_bytes = regular_chain(mini_fat_start);
      for (std::size_t i = 0; i + 4 <= mini_fat_bytes.size(); i += 4) mini_fat_.push_back(u32(mini_fat_bytes, i));
    }
  }

  std::optional<std::string> stream(std::string_view wanted) {
    for (std::size_t at = 0; at + kDirectoryEntry <= directory_.size(); at += kDirectoryEntry) {
      const std::string_view entry = std::string_view(directory_).substr(at, kDirectoryEntry);
      const unsigned type = static_cast<unsigned char>(entry[0x42]);
      if (type != 2 || !name_is(entry, wanted)) continue;
      const std::uint32_t start = u32(entry, 0x74);
      const std::uint64_t size = u32(entry, 0x78);
      std::string data;
      if (size < mini_cutoff_) {
        if (mini_stream_.empty() && !directory_.empty()) {
          const std::string_view root = std::string_view(directory_).substr(0, kDirectoryEntry);
          mini_stream_ = regular_chain(u32(root, 0x74));
        }
        data = chain(mini_fat_, start, [this](std::uint32_t n) { return mini_sector(n); });
      } else {
        data = regular_chain(start);
      }
      if (data.size() < size) damaged("a stream ends early");
      data.resize(static_cast<std::size_t>(size));
      return data;
    }
    return std::nullopt;
  }

 private:
  std::string_view sector(std::uint32_t n) const {
    const std::uint64_t at = (std::uint64_t{n} + 1) * sector_size_;
    if (at + sector_size_ > file_.size()) damaged("a sector lies past the end");
    return file_.substr(static_cast<std::size_t>(at), sector_size_);
  }
  std::string_view mini_sector(std::uint32_t n) const {
    const std::uint64_t at = std::uint64_t{n} * 64;
    if (at + 64 > mini_stream_.size()) damaged("a mini sector lies past the end");
    return std::string_view(mini_stream_).substr(static_cast<std::size_t>(at), 64);
  }

  std::string regular_chain(std::uint32_t start) const {
    return chain(fat_, start, [this](std::uint32_t n) { return sector(n); });
  }

  // The sectors of a chain, joined; each sector at most once, so that a chain that
  // loops fails instead of growing.
  template <class Sector>
  static std::string chain(const std::vector<std::uint32_t>& table, std::uint32_t start, Sector sector) {
    std::string out;
    std::vector<bool> seen(table.size());
    for (std::uint32_t n = start; n != kEndOfChain; n = table[n]) {
      if (n >= table.size() || seen[n]) damaged("a sector chain is broken");
      seen[n] = true;
      out.append(sector(n));
    }
    return out;
  }

  static bool name_is(std::string_view entry, std::string_view wanted) {
    const std::size_t bytes = u16(entry, 0x40);
    if (bytes < 2 || bytes > 64 || (bytes - 2) / 2 != wanted.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      const std::uint16_t c = u16(entry, 2 * i);
      const auto lower = [](unsigned x) { return x >= 'A' && x <= 'Z' ? x + 32 : x; };
      if (lower(c) != lower(static_cast<unsigned char>(wanted[i]))) return false;
    }
    return true;
  }

  std::string_view file_;
  std::size_t sector_size_ = 512;
  std::uint64_t mini_cutoff_ = 4096;
  std::size_t sector_count_ = 0;
  std::vector<std::uint32_t> fat_, mini_fat_;
  std::string directory_, mini_stream_;
};

}  // namespace

bool is_compound_file(std::string_view head) { return head.substr(0, kSignature.size()) == kSignature; }

std::optional<std::string> read_compound_stream(std::string_view file, std::string_view stream_name) {
  return CompoundFile(file).stream(stream_name);
}

}  // namespace talvorin::backends::workbook
