#include "converter/output_naming.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include "common/strings.h"
#include "converter/conversion_error.h"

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

// The path as a key: two spellings of one path within a run compare equal.
std::string path_key(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

// The longest file name the folder's file system takes, in bytes.
std::size_t longest_name(const std::string& folder) {
  const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

// "{base}_{n}.pdf", the base cut short (never inside a character) where the name would
// be longer than the file system takes: a file of the longest name can be converted again.
std::string numbered_name(const std::string& base, long n, std::size_t longest) {
  const std::string suffix = "_" + std::to_string(n) + ".pdf";
  std::size_t keep = base.size();
  if (keep + suffix.size() > longest) {
    keep = longest > suffix.size() ? longest - suffix.size() : 0;
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
  }
  return base.substr(0, keep) + suffix;
}

// A value in quotes for a message, a NUL shown as \0 so the text stays one C string.
std::string in_quotes(std::string_view value) {
  return "'" + replace_all(std::string(value), std::string_view("\0", 1), "\\0") + "'";
}

// Why name, given as what, is not the name of a file; empty when it is.
std::string not_a_file_name(std::string_view what, std::string_view name) {
  if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    return std::string(what) + " must be a file name, not a path: " + in_quotes(name);
  if (name == "." || name == "..") return std::string(what) + " must be a file name, not " + in_quotes(name);
  return {};
}

// Why value cannot be a folder inside the output folder; empty when it can.
std::string not_a_subfolder(std::string_view value) {
  bool inside = !value.starts_with('/') && value != "." && value.find('\0') == std::string_view::npos;
  for (std::size_t begin = 0; inside && begin <= value.size();) {
    const std::size_t end = std::min(value.find('/', begin), value.size());
    inside = value.substr(begin, end - begin) != "..";
    begin = end + 1;
  }
  if (inside) return {};
  return "Subfolder name must be a relative folder inside the output folder: " + in_quotes(value);
}

// Reservations not yet committed or released, for remove_unfinished_outputs. Choosing
// a name happens under its lock too, so two conversions never choose one name.
std::mutex live_mutex;
std::set<OutputReservation*> live;
// Set once the process ends: a conversion still running stages nothing more, since
// nobody would remove it.
bool ending = false;

[[noreturn]] void fail_to_create(const fs::path& path, int error) {
  throw ConversionError("Cannot create output file " + path.string() + ": " + std::strerror(error));
}

// Moves the staging file to its final name: over whatever is there when replacing,
// else only while the name is free (false with EEXIST when it is not).
bool move_into_place(const std::string& staging, const std::string& final_path, bool replace) {
  if (replace) return ::rename(staging.c_str(), final_path.c_str()) == 0;
  if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, final_path.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system that cannot rename so: a new link takes only a free name too.
  if (::link(staging.c_str(), final_path.c_str()) != 0) return false;
  ::unlink(staging.c_str());
  return true;
}

[[noreturn]] void fail_cancelled(const std::string& path) {
  throw ConversionError("Cannot write output file " + path + ": cancelled");
}

}  // namespace

std::string unsafe_output_setting(std::string_view key, std::string_view value) {
  if (key == "filename_pattern") return not_a_file_name("Filename pattern", value);
  if (key == "combined_file") return not_a_file_name("Combined file name", value);
  if (key == "subfolder_name") return not_a_subfolder(value);
  return {};
}

std::string unsafe_output_file_name(std::string_view name) {
  if (name.empty()) return "Output file name is empty";
  return not_a_file_name("Output file name", name);
}

std::string expand_filename_pattern(const std::string& pattern, const std::string& original_name,
                                    std::time_t now) {
  std::string name = replace_all(pattern, "{original_name}", original_name);
  name = replace_all(name, "{timestamp}", format_time(now, "%Y%m%d_%H%M%S"));
  name = replace_all(name, "{date}", format_time(now, "%Y-%m-%d"));
  if (!name.ends_with(".pdf")) name += ".pdf";
  return name;
}

bool RunOutputs::wrote(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return written_.count(path_key(path)) > 0;
}

void RunOutputs::add(const std::string& path) {
  std::lock_guard lock(mutex_);
  written_.insert(path_key(path));
}

OutputClaim::OutputClaim(std::shared_ptr<RunOutputs> run) : run_(std::move(run)) {}

std::optional<std::string> OutputClaim::withdraw() {
  std::lock_guard lock(mutex_);
  withdrawn_ = true;
  if (committed_) return committed_;
  if (reservation_) reservation_->release_name();
  return std::nullopt;
}

OutputReservation::OutputReservation(const std::string& folder, const std::string& file_name, bool overwrite,
                                     const std::string& input_path, OutputClaim* claim)
    : claim_(claim), folder_(folder), file_name_(file_name), input_path_(input_path), overwrite_(overwrite) {
  if (const std::string why = unsafe_output_file_name(file_name); !why.empty()) throw ConversionError(why);
  std::unique_lock<std::mutex> claim_lock;
  if (claim_) {
    claim_lock = std::unique_lock(claim_->mutex_);
    if (claim_->withdrawn_) fail_cancelled(file_name);
  }
  std::lock_guard lock(live_mutex);
  if (ending) fail_cancelled(file_name);
  pick_name();

  // A short name of its own, so that any name the folder takes can be staged.
  std::string staging = (fs::path(folder) / ".talvorin-XXXXXX.part").string();
  int fd = ::mkstemps(staging.data(), 5);
  if (fd < 0) fail_to_create(staging, errno);
  static const mode_t mode = default_file_mode();
  ::fchmod(fd, mode);
  ::close(fd);
  staging_path_ = staging;
  live.insert(this);
  if (claim_) claim_->reservation_ = this;
}

void OutputReservation::pick_name() {
  const std::size_t longest = longest_name(folder_);
  const std::string base = file_name_.ends_with(".pdf") ? file_name_.substr(0, file_name_.size() - 4) : file_name_;
  for (long n = 0;; ++n) {
    const std::string name = n == 0 ? file_name_ : numbered_name(base, n, longest);
    if (name.size() > longest)
      throw ConversionError("Output file name is too long (" + std::to_string(name.size()) + " bytes, at most " +
                            std::to_string(longest) + "): " + in_quotes(name));
    if (choose((fs::path(folder_) / name).string())) return;
  }
}

// Takes candidate when it is free for this reservation (called under live_mutex).
bool OutputReservation::choose(const std::string& candidate) {
  const std::string key = path_key(candidate);
  for (const OutputReservation* other : live)
    if (!other->withdrawn_ && path_key(other->final_path_) == key) return false;  // a held name
  if (overwrite_) {
    if (is_same_file(candidate, input_path_)) return false;  // never replace the input itself
    if (claim_ && claim_->run_->wrote(candidate)) return false;  // nor what this run wrote
  } else {
    struct stat st {};
    if (::lstat(candidate.c_str(), &st) == 0) return false;
    if (errno != ENOENT) fail_to_create(candidate, errno);
  }
  final_path_ = candidate;
  return true;
}

OutputReservation::~OutputReservation() {
  std::unique_lock<std::mutex> claim_lock;
  if (claim_) {
    claim_lock = std::unique_lock(claim_->mutex_);
    if (claim_->reservation_ == this) claim_->reservation_ = nullptr;
  }
  std::lock_guard lock(live_mutex);
  if (live.erase(this)) remove_unfinished();
}

void OutputReservation::remove_unfinished() { ::unlink(staging_path_.c_str()); }

// The claim was withdrawn: nothing is committed, and the name is free for others now.
void OutputReservation::release_name() {
  std::lock_guard lock(live_mutex);
  withdrawn_ = true;
  remove_unfinished();
}

void OutputReservation::commit() {
  std::unique_lock<std::mutex> claim_lock;
  if (claim_) claim_lock = std::unique_lock(claim_->mutex_);
  std::lock_guard lock(live_mutex);
  if (!live.count(this) || withdrawn_) fail_cancelled(final_path_);
  while (!move_into_place(staging_path_, final_path_, overwrite_)) {
    if (errno != EEXIST || overwrite_)
      throw ConversionError("Cannot write output file " + final_path_ + ": " + std::strerror(errno));
    live.erase(this);  // another program took the name meanwhile: the next free one serves
    pick_name();
    live.insert(this);
  }
  live.erase(this);
  if (claim_) {
    claim_->committed_ = final_path_;
    claim_->reservation_ = nullptr;
    claim_->run_->add(final_path_);
  }
}

void remove_unfinished_outputs() {
  std::lock_guard lock(live_mutex);
  for (OutputReservation* r : live) r->remove_unfinished();
  live.clear();
}

void end_process_now(int status) {
  bool first = false;
  {
    std::lock_guard lock(live_mutex);
    first = !ending;
    ending = true;
  }
  // Another thread is ending the process already, with its own status.
  if (!first)
    for (;;) ::pause();
  remove_unfinished_outputs();
  std::fflush(nullptr);
  std::quick_exit(status);  // the back-ends' exit handlers end their children
}

bool process_ending() {
  std::lock_guard lock(live_mutex);
  return ending;
}

void end_process_on_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    int received = 0;
    if (::sigwait(&signals, &received) == 0) end_process_now(128 + received);
  }).detach();
}

}  // namespace talvorin
