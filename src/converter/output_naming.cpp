#include "converter/output_naming.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "converter/conversion_error.h"
#include "converter/strings.h"

namespace talvorin {

namespace fs = std::filesystem;

namespace {

std::string format_time(std::time_t now, const char* format) {
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[64];
  std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
  return std::string(buffer, n);
}

bool is_same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// The permissions a newly created file gets under the process's umask (read once:
// the program never changes it).
mode_t default_file_mode() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Umask:", 0) == 0) return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  return 0644;
}

// Reservations not yet committed or released, for remove_unfinished_outputs.
std::mutex live_mutex;
std::set<OutputReservation*> live;

[[noreturn]] void fail_to_create(const fs::path& path, int error) {
  throw ConversionError("Cannot create output file " + path.string() + ": " + std::strerror(error));
}

}  // namespace

std::string expand_filename_pattern(const std::string& pattern, const std::string& original_name,
                                    std::time_t now) {
  std::string name = replace_all(pattern, "{original_name}", original_name);
  name = replace_all(name, "{timestamp}", format_time(now, "%Y%m%d_%H%M%S"));
  name = replace_all(name, "{date}", format_time(now, "%Y-%m-%d"));
  if (!name.ends_with(".pdf")) name += ".pdf";
  return name;
}

OutputReservation::OutputReservation(const std::string& folder, const std::string& file_name,
                                     bool overwrite, const std::string& input_path) {
  const fs::path dir(folder);
  const std::string base = file_name.substr(0, file_name.size() - 4);  // without ".pdf"
  for (long n = 0;; ++n) {
    const fs::path candidate = dir / (n == 0 ? file_name : base + "_" + std::to_string(n) + ".pdf");
    if (overwrite) {
      if (is_same_file(candidate, input_path)) continue;  // never replace the input itself
      final_path_ = candidate.string();
      break;
    }
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      final_path_ = candidate.string();
      placeholder_ = true;
      break;
    }
    if (errno != EEXIST) fail_to_create(candidate, errno);
  }

  std::string staging = (dir / ("." + fs::path(final_path_).filename().string() + ".XXXXXX.part")).string();
  int fd = ::mkstemps(staging.data(), 5);
  if (fd < 0) {
    int error = errno;
    if (placeholder_) ::unlink(final_path_.c_str());
    fail_to_create(staging, error);
  }
  static const mode_t mode = default_file_mode();
  ::fchmod(fd, mode);
  ::close(fd);
  staging_path_ = staging;
  std::lock_guard lock(live_mutex);
  live.insert(this);
}

OutputReservation::~OutputReservation() {
  std::lock_guard lock(live_mutex);
  if (live.erase(this)) remove_unfinished();
}

void OutputReservation::remove_unfinished() {
  ::unlink(staging_path_.c_str());
  // Only our own empty placeholder goes; anything else there is not ours.
  struct stat st {};
  if (placeholder_ && ::stat(final_path_.c_str(), &st) == 0 && st.st_size == 0) ::unlink(final_path_.c_str());
}

void OutputReservation::commit() {
  std::lock_guard lock(live_mutex);
  if (!live.count(this)) throw ConversionError("Cannot write output file " + final_path_ + ": cancelled");
  if (::rename(staging_path_.c_str(), final_path_.c_str()) != 0)
    throw ConversionError("Cannot write output file " + final_path_ + ": " + std::strerror(errno));
  live.erase(this);
}

void remove_unfinished_outputs() {
  std::lock_guard lock(live_mutex);
  for (OutputReservation* r : live) r->remove_unfinished();
  live.clear();
}

void end_process_now(int status) {
  remove_unfinished_outputs();
  std::fflush(nullptr);
  std::quick_exit(status);  // the back-ends' exit handlers end their children
}

}  // namespace talvorin
