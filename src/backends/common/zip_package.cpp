#include "backends/common/zip_package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <utility>

#include "backends/common/file_error.h"

namespace talvorin::backends::zip {

namespace {

std::string size_text(std::uint64_t bytes) {
  if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes) + " bytes";
}

std::string libzip_reason(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string reason = zip_error_strerror(&error);
  zip_error_fini(&error);
  return reason;
}

}  // namespace

PartStream::PartStream(Package& package, zip_file* file, std::string name, std::uint64_t budget,
                       std::string over_budget)
    : package_(&package), file_(file), name_(std::move(name)), budget_(budget), over_budget_(std::move(over_budget)) {}

PartStream::PartStream(PartStream&& other) noexcept
    : package_(other.package_),
      file_(std::exchange(other.file_, nullptr)),
      name_(std::move(other.name_)),
      budget_(other.budget_),
      over_budget_(std::move(other.over_budget_)),
      inflated_(other.inflated_) {}

PartStream& PartStream::operator=(PartStream&& other) noexcept {
  if (this != &other) {
    if (file_) zip_fclose(file_);
    package_ = other.package_;
    file_ = std::exchange(other.file_, nullptr);
    name_ = std::move(other.name_);
    budget_ = other.budget_;
    over_budget_ = std::move(other.over_budget_);
    inflated_ = other.inflated_;
  }
  return *this;
}

PartStream::~PartStream() {
  if (file_) zip_fclose(file_);
}

std::size_t PartStream::read(char* buffer, std::size_t size) {
  if (!file_ || size == 0) return 0;
  // Ask for one byte past the budget at most, so that passing it shows.
  const std::uint64_t left = budget_ - inflated_ + 1;
  const zip_int64_t got = zip_fread(file_, buffer, std::min<std::uint64_t>(size, left));
  if (got < 0) throw package_->error(name_ + " cannot be read (" + zip_error_strerror(zip_file_get_error(file_)) + ")");
  inflated_ += static_cast<std::uint64_t>(got);
  if (inflated_ > budget_) throw package_->error(over_budget_);
  package_->count(static_cast<std::uint64_t>(got));
  return static_cast<std::size_t>(got);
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
  file_size_ = static_cast<std::uint64_t>(facts.st_size);
  // libzip takes an empty file for an empty archive.
  int code = file_size_ == 0 ? ZIP_ER_NOZIP : 0;
  if (code == 0) archive_ = zip_fdopen(fd, 0, &code);
  if (!archive_) {
    ::close(fd);
    throw error(libzip_reason(code));
  }
}

Package::~Package() {
  if (archive_) zip_discard(archive_);
}

std::vector<std::string> Package::entries() const {
  std::vector<std::string> names;
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i)
    if (const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0)) names.emplace_back(name);
  return names;
}

bool Package::contains(std::string_view part) const {
  return zip_name_locate(archive_, std::string(part).c_str(), ZIP_FL_NOCASE) >= 0;
}

std::string Package::read(std::string_view part, std::uint64_t max_bytes) {
  PartStream stream = open(part, max_bytes);
  std::string data;
  char buffer[64 * 1024];
  while (const std::size_t got = stream.read(buffer, sizeof buffer)) data.append(buffer, got);
  return data;
}

PartStream Package::open(std::string_view part) { return open(part, limits_.part_bytes); }

PartStream Package::open(std::string_view part, std::uint64_t max_bytes) {
  const std::string name(part);
  const zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
  if (index < 0) throw error("The package has no part " + name);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
    throw error(name + " cannot be read (" + zip_strerror(archive_) + ")");

  // The stated compressed size cannot make the ratio look better than the file allows.
  std::uint64_t compressed = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : file_size_;
  if (file_size_ > 0) compressed = std::min(compressed, file_size_);
  const std::uint64_t size_bound = std::min(limits_.part_bytes, max_bytes);
  const std::uint64_t ratio_bound =
      compressed > size_bound / std::max<std::uint64_t>(limits_.ratio, 1)
          ? size_bound
          : std::max(limits_.ratio_free_bytes, compressed * limits_.ratio);
  const std::uint64_t budget = std::min(size_bound, ratio_bound);
  std::string over_budget = "Refusing a likely zip bomb: " + name + " inflates beyond ";
  over_budget += ratio_bound < size_bound ? std::to_string(limits_.ratio) + " times its compressed size"
                                          : size_text(size_bound);

  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!file) throw error(name + " cannot be read (" + zip_strerror(archive_) + ")");
  return PartStream(*this, file, name, budget, std::move(over_budget));
}

void Package::count(std::uint64_t bytes) {
  inflated_ += bytes;
  if (inflated_ > limits_.package_bytes)
    throw error("Refusing a likely zip bomb: the package inflates beyond " + size_text(limits_.package_bytes));
}

std::runtime_error Package::error(const std::string& reason) const {
  return std::runtime_error(reason + ": '" + path_ + "'");
}

}  // namespace talvorin::backends::zip
