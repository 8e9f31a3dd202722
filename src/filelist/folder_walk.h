// The walk of a folder tree behind Add Folder (and the CLI's folder arguments): every
// supported file, folder by folder, depth first and top down, in the order the file
// system lists them. Only names are compared; no file is opened. Links to folders are
// listed but not entered, and a folder that cannot be listed is skipped. Runs on any
// thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace talvorin::filelist {

// A progress report: the percentage 0 to 100 (-1 after a failure), the folders visited,
// the estimated number of folders (0 until there is an estimate), the supported files
// found, and the place text of the folder just walked ("Complete" at the end, "Error:
// {message}" after a failure).
using ScanProgressCallback = std::function<void(int progress, std::size_t dirs_scanned, std::size_t total_dirs,
                                                std::size_t files_found, const std::string& current_dir)>;

// The paths of the supported files below folder_path, in walk order; nothing after a
// cancel or a failure. Without a callback nothing is reported; without a flag nothing
// cancels.
std::optional<std::vector<std::string>> add_folder_files(const std::string& folder_path,
                                                         const std::set<std::string>& supported_formats,
                                                         const ScanProgressCallback& progress_callback = {},
                                                         const std::atomic<bool>* cancelled = nullptr);

// The progress of a walk that has visited dirs_scanned folders: against the estimate
// when there is one (at most 99), else half a percent a folder up to 50.
int scan_progress(std::size_t dirs_scanned, std::size_t total_dirs);

// The estimate made after the tenth folder from the subfolders of the first ten.
std::size_t estimated_folders(std::size_t subfolders_of_first_ten);

// Whether the progress dialog shows a report's status text, not only its gauge: at the
// end, on every tenth folder, and whenever the progress is a multiple of 5.
bool scan_status_due(int progress, std::size_t dirs_scanned);
// The progress dialog's status text; a place of more than 50 characters shows its
// first 47 and "...".
std::string scan_status_text(std::size_t dirs_scanned, std::size_t total_dirs, std::size_t files_found,
                             const std::string& place);

}  // namespace talvorin::filelist
