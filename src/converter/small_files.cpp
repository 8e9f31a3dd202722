/*
 * Reads a small file whole and writes one by replacement, directly on POSIX calls. Once a
 * descriptor is open, both functions keep the first failure in a local error number, skip the work
 * that is left, close the descriptor and only then throw, so a later call cannot overwrite the
 * errno that gets reported.
 */
#include "converter/small_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "common/file_error.h"

namespace talvorin {

namespace fs = std::filesystem;

std::string read_small_file(const std::string& path, std::int64_t largest) {
  // Non-blocking, so a named pipe picked by mistake cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw file_error(errno, path);
  struct stat st {};
  std::string text;
  int error = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (error == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw std::runtime_error("Not a regular file: '" + path + "'");
  }
  if (error == 0 && st.st_size > largest) error = EFBIG;
  char buffer[4096];
  // EINTR leaves error at 0, so the read is simply tried again; a read of 0 bytes is the end of
  // the file.
  for (ssize_t n; error == 0 && (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    text.append(buffer, static_cast<std::size_t>(n));
    // Tested again while reading, since a file can grow after fstat and some report a size of 0
    // yet have content.
    if (text.size() > static_cast<std::size_t>(largest)) error = EFBIG;
  }
  ::close(fd);
  if (error != 0) throw file_error(error, path);
  return text;
}

void write_file_replacing(const std::string& path, const std::string& text) {
  // Threads of one process share its id, so the counter keeps their staging names apart.
  static std::atomic<unsigned> serial{0};
  const fs::path folder = fs::path(path).parent_path();
  std::string staging;
  int fd = -1;
  do {
    staging = (folder / (".talvorin-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp")).string();
    fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EEXIST);
  if (fd < 0) throw file_error(errno, path);
  struct stat existing {};
  // fchmod is not narrowed by the umask, unlike the mode given to open.
  if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) ::fchmod(fd, existing.st_mode & 07777);
  int error = 0;
  for (std::size_t done = 0; error == 0 && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno != EINTR) error = errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  // The data has to be on disk before the rename, or a crash could leave path naming an incomplete
  // file.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(staging.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(staging.c_str());
    throw file_error(error, path);
  }
}

}  // namespace talvorin
