#include "filelist/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <exception>
#include <thread>

#include "converter/file_names.h"

namespace talvorin::filelist {

namespace {

// Estimates are made from the first this many folders.
constexpr std::size_t kEstimateFolders = 10;
// A report for every this many folders, and whenever the files found reach a multiple of the other.
constexpr std::size_t kReportEveryFolders = 5;
constexpr std::size_t kReportEveryFiles = 50;

struct Listing {
  std::vector<std::string> folders;  // links to folders among them
  std::vector<bool> enter;           // false for a link
  std::vector<std::string> files;    // everything else
};

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The folder's entries in the order the file system lists them. Most entries say what
// they are; only links, and entries of file systems that do not say, cost a stat. Only
// the chosen folder itself is opened through a link. False when it cannot be listed.
bool list_folder(const std::string& path, bool through_link, Listing& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (through_link ? 0 : O_NOFOLLOW));
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  bool complete = true;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      complete = errno == 0;
      break;
    }
    if (is_dot_or_dot_dot(entry->d_name)) continue;
    bool is_folder = entry->d_type == DT_DIR;
    bool is_link = entry->d_type == DT_LNK;
    struct stat st {};
    if (entry->d_type == DT_UNKNOWN && ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      is_folder = S_ISDIR(st.st_mode);
      is_link = S_ISLNK(st.st_mode);
    }
    if (is_link) is_folder = ::fstatat(fd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    if (is_folder) {
      out.folders.emplace_back(entry->d_name);
      out.enter.push_back(!is_link);
    } else {
      out.files.emplace_back(entry->d_name);
    }
  }
  ::closedir(dir);
  return complete;
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

std::string last_component(std::string path) {
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || path == "/" ? path : path.substr(slash + 1);
}

// A folder still to walk, and its place text.
struct Pending {
  std::string path;
  std::string place;
  bool chosen = false;
};

}  // namespace

int scan_progress(std::size_t dirs_scanned, std::size_t total_dirs) {
  const double dirs = static_cast<double>(dirs_scanned);
  if (total_dirs > 0) return static_cast<int>(std::min(99.0, std::floor(dirs / static_cast<double>(total_dirs) * 100)));
  return static_cast<int>(std::min(50.0, std::floor(dirs / 100 * 50)));
}

// 10 × (1 + (S ÷ 10) × 0.5), in whole numbers so that no rounding can miss.
std::size_t estimated_folders(std::size_t subfolders_of_first_ten) { return 10 + subfolders_of_first_ten / 2; }

bool scan_status_due(int progress, std::size_t dirs_scanned) {
  return progress >= 100 || dirs_scanned % 10 == 0 || progress % 5 == 0;
}

std::string scan_status_text(std::size_t dirs_scanned, std::size_t total_dirs, std::size_t files_found,
                             const std::string& place) {
  constexpr std::size_t kLongest = 50, kKept = 47;
  std::string shown = place;
  // Characters, not bytes: a cut never splits one.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < place.size() && starts.size() <= kLongest; ++i)
    if ((static_cast<unsigned char>(place[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (starts.size() > kLongest) shown = place.substr(0, starts[kKept]) + "...";
  const std::string found = "Files found: " + std::to_string(files_found);
  if (total_dirs == 0) return "Scanning: " + shown + "\n" + found;
  return "Scanning: " + shown + "\nDirectories: " + std::to_string(dirs_scanned) + "/" + std::to_string(total_dirs) +
         " | " + found;
}

std::optional<std::vector<std::string>> add_folder_files(const std::string& folder_path,
                                                         const std::set<std::string>& supported_formats,
                                                         const ScanProgressCallback& progress_callback,
                                                         const std::atomic<bool>* cancelled) {
  auto is_cancelled = [&] { return cancelled && cancelled->load(std::memory_order_relaxed); };
  try {
    std::vector<std::string> found;
    std::size_t dirs_scanned = 0, total_dirs = 0, first_subfolders = 0;
    // Depth first without recursion: however deep the tree, the stack holds.
    std::vector<Pending> pending{{folder_path, last_component(folder_path), true}};
    while (!pending.empty()) {
      const Pending folder = std::move(pending.back());
      pending.pop_back();
      if (is_cancelled()) return std::nullopt;
      Listing listing;
      if (!list_folder(folder.path, folder.chosen, listing)) continue;
      if (is_cancelled()) return std::nullopt;

      ++dirs_scanned;
      if (dirs_scanned <= kEstimateFolders) {
        first_subfolders += listing.folders.size();
        if (dirs_scanned == kEstimateFolders) total_dirs = estimated_folders(first_subfolders);
      }
      for (const std::string& name : listing.files) {
        if (is_cancelled()) return std::nullopt;
        if (supported_formats.count(file_extension(name))) found.push_back(joined(folder.path, name));
      }
      if (progress_callback && (dirs_scanned % kReportEveryFolders == 0 || found.size() % kReportEveryFiles == 0))
        progress_callback(scan_progress(dirs_scanned, total_dirs), dirs_scanned, total_dirs, found.size(), folder.place);

      // Pushed last first, so the first subfolder's tree is walked next.
      for (std::size_t i = listing.folders.size(); i-- > 0;) {
        if (!listing.enter[i]) continue;
        const std::string& name = listing.folders[i];
        pending.push_back({joined(folder.path, name), folder.chosen ? name : folder.place + "/" + name});
      }
    }
    if (progress_callback) {
      progress_callback(100, dirs_scanned, dirs_scanned, found.size(), "Complete");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the final figures stay up a moment
    }
    return found;
  } catch (const std::exception& e) {
    if (progress_callback) {
      try {
        progress_callback(-1, 0, 0, 0, std::string("Error: ") + e.what());
      } catch (const std::exception&) {
        // Nothing more can be told.
      }
    }
    return std::nullopt;
  }
}

}  // namespace talvorin::filelist
