/*
 * Keeps the list of files to convert and decides what may enter or leave it. Paths from the
 * dialog, a folder scan or a saved list all end in add_files_to_list, which sorts out unsupported
 * ones, applies the limit and skips duplicates before it creates records. Changes to file_list are
 * followed by calls on the FileListUi, so the display reads the records and keeps no copy.
 * Failures while adding, saving or loading are caught here and shown as messages.
 */
#include "filelist/file_list_model.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <utility>

#include "batch/run_texts.h"
#include "converter/file_names.h"
#include "converter/messages.h"
#include "filelist/file_kinds.h"
#include "filelist/list_file.h"

namespace talvorin::filelist {

namespace {

// One decimal whatever the locale: "1.5 KB".
std::string format_size(double value, const char* unit) {
  char text[64];
  // to_chars writes no terminating NUL, so the string is built from the end pointer. 64 characters
  // are plenty: the largest 64-bit byte count comes out as 16777216.0 TB.
  auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1).ptr;
  return std::string(text, end) + " " + unit;
}

// Messages list their first five items, one a line.
constexpr std::size_t kListedItems = 5;

const std::string kMaxFilesIntro = "Maximum " + std::to_string(FileListModel::MAX_FILES_PER_BATCH) +
                                   " files can be converted at once for optimal performance.\n\n";

Box list_full_message(std::size_t current) {
  return {"Maximum File Limit",
          kMaxFilesIntro + "You already have " + std::to_string(current) +
              " files in the list.\n\nPlease remove some files or convert in smaller batches.",
          Icon::Warning};
}

Box partial_add_message(std::size_t current, std::size_t remaining) {
  const std::string places = std::to_string(remaining);
  return {"Maximum File Limit",
          kMaxFilesIntro + "You have " + std::to_string(current) + " files in list. Only " + places +
              " more file(s) can be added.\n\nOnly first " + places +
              " file(s) will be added.\n\nPlease convert in smaller batches for better performance.",
          Icon::Warning};
}

Box folder_list_full_message(std::size_t current, std::size_t found) {
  return {"Maximum File Limit",
          kMaxFilesIntro + "You already have " + std::to_string(current) + " files in the list.\n\nFound " +
              std::to_string(found) + " files in folder.\n\nPlease remove some files or convert in smaller batches.",
          Icon::Warning};
}

Box folder_partial_add_message(std::size_t current, std::size_t found, std::size_t remaining) {
  const std::string places = std::to_string(remaining);
  return {"Maximum File Limit",
          kMaxFilesIntro + "You have " + std::to_string(current) + " files in list. Found " + std::to_string(found) +
              " files in folder.\nOnly " + places + " more file(s) can be added.\n\nOnly first " + places +
              " file(s) will be added.\n\nPlease convert in smaller batches for better performance.",
          Icon::Warning};
}

// Whether something is at path, following links; a NUL ends no path here.
bool exists(const std::string& path) {
  // c_str() would end at an embedded NUL and stat would then test a different, shorter path.
  struct stat st {};
  return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0;
}

Box unsupported_message(const std::vector<std::string>& paths) {
  std::string text = "The following file format(s) are not supported:\n\n";
  for (std::size_t i = 0; i < paths.size() && i < kListedItems; ++i) {
    if (i) text += "\n";
    std::string ext = file_extension(paths[i]);
    // The dot is taken off here and put back in the text below, so a file without an extension
    // shows as "(.)".
    if (!ext.empty()) ext.erase(0, 1);
    text += "• " + file_name_of(paths[i]) + " (." + ext + ")";
  }
  // The first five are named and the rest counted: 7 paths give five lines and "... and 2 more".
  if (paths.size() > kListedItems)
    text += "\n\n... and " + std::to_string(paths.size() - kListedItems) + " more unsupported file(s).";
  text += "\n\nSupported formats: ";
  text += messages::kSupportedFormatsText;
  return {"Unsupported File Format", text, Icon::Information};
}

Box remove_all_question(std::size_t total) {
  return {"Remove All Files?",
          "All " + std::to_string(total) +
              " files are selected. This will remove all files from the list.\n\n"
              "If you only want to remove some files, please:\n"
              "1. Click on files you want to KEEP to deselect them\n"
              "2. Then click 'Remove selected' again\n\n"
              "Do you want to remove all files?",
          Icon::Warning};
}

Box remove_selected_question(const std::vector<FileRecord>& selected) {
  std::string text = "Remove " + std::to_string(selected.size()) + " selected file(s) from the list?\n\n";
  for (std::size_t i = 0; i < selected.size() && i < kListedItems; ++i) {
    if (i) text += "\n";
    text += "• " + selected[i].name;
  }
  if (selected.size() > kListedItems)
    text += "\n... and " + std::to_string(selected.size() - kListedItems) + " more file(s).";
  return {"Remove Selected Files", text, Icon::Question};
}

}  // namespace

// Keeps a reference to ui and calls nothing on it here, so a caller may pass an object still under
// construction; it must outlive the model.
FileListModel::FileListModel(std::set<std::string> supported_formats, FileListUi& ui)
    : supported_formats_(std::move(supported_formats)), ui_(ui) {}

bool FileListModel::listed(const std::string& path) const {
  return std::any_of(file_list.begin(), file_list.end(), [&](const FileRecord& r) { return r.path == path; });
}

void FileListModel::show_limit_message(std::size_t current) {
  if (current >= MAX_FILES_PER_BATCH)
    ui_.show_message(list_full_message(current));
  else
    ui_.show_message(partial_add_message(current, MAX_FILES_PER_BATCH - current));
}

// The result is never more than wanted. With 195 files listed, 5 wanted gives 5 without a message,
// 10 wanted gives 5 and a message, and with 200 listed any wanted file gives 0.
std::size_t FileListModel::places_for(std::size_t wanted) {
  const std::size_t current = file_list.size();
  if (current + wanted <= MAX_FILES_PER_BATCH) return wanted;
  show_limit_message(current);
  return current >= MAX_FILES_PER_BATCH ? 0 : MAX_FILES_PER_BATCH - current;
}

std::vector<std::string> FileListModel::cut_to_free_places(const std::vector<std::string>& chosen) {
  // The end iterator cannot pass chosen.end(), because places_for never returns more than it was
  // asked for.
  return {chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(places_for(chosen.size()))};
}

void FileListModel::add_files_to_list(const std::vector<std::string>& file_paths) {
  std::vector<std::string> supported, unsupported;
  for (const std::string& path : file_paths)
    (supported_formats_.count(file_extension(path)) ? supported : unsupported).push_back(path);
  if (!unsupported.empty()) ui_.show_message(unsupported_message(unsupported));

  // Paths already listed count against the limit too.
  const std::size_t room = places_for(supported.size());
  // The list is full and the user has been told, so nothing has changed. When no path was
  // supported, room is 0 as well, but the call goes on to refresh the count.
  if (room == 0 && !supported.empty()) return;
  std::vector<std::string> fresh;
  for (const std::string& path : supported)
    if (!listed(path)) fresh.push_back(path);
  // The cut falls on the unlisted paths, not on all supported ones. With 198 listed and 5 given, 3
  // of them already listed, room is 2 and both new paths still get in.
  fresh.resize(std::min(fresh.size(), room));

  for (const std::string& path : fresh) {
    // fresh was filtered before anything was added, so a path given twice is in it twice; the
    // second one is caught here.
    if (listed(path)) continue;  // given twice in one call
    try {
      file_list.push_back({path, file_name_of(path), get_file_type(path), get_file_size(path)});
      ui_.update_list_display();
    } catch (const std::exception& e) {
      // A failure concerns one path only; the loop goes on with the next.
      ui_.show_message({"Error", "Error adding file " + path + ": " + e.what(), Icon::Error});
    }
  }
  update_file_count();
}

// Applies the limit before add_files_to_list does, so that the message can speak of the folder.
// With 190 listed and 25 found, the user is told once and 10 are kept; 190 + 10 then fits, and
// places_for stays silent.
void FileListModel::add_found_files(const std::vector<std::string>& found) {
  if (found.empty()) {
    ui_.show_message({"No Files Found", "No supported files found in the selected folder.", Icon::Information});
    return;
  }
  const std::size_t current = file_list.size();
  std::vector<std::string> kept = found;
  if (current + found.size() > MAX_FILES_PER_BATCH) {
    // Tested before the subtraction below: the counts are unsigned, and a list above the limit
    // would wrap round to a huge number.
    if (current >= MAX_FILES_PER_BATCH) {
      ui_.show_message(folder_list_full_message(current, found.size()));
      return;
    }
    ui_.show_message(folder_partial_add_message(current, found.size(), MAX_FILES_PER_BATCH - current));
    kept.resize(MAX_FILES_PER_BATCH - current);
  }
  add_files_to_list(kept);
}

bool FileListModel::has_files_to_save() {
  if (!file_list.empty()) return true;
  ui_.show_message({"Information", "No files to save.", Icon::Information});
  return false;
}

void FileListModel::save_list(const std::string& path) {
  std::vector<std::string> paths;
  for (const FileRecord& record : file_list) paths.push_back(record.path);
  try {
    write_list_file(path, paths);
  } catch (const std::exception& e) {
    ui_.show_message({"Error", std::string("Error saving list: ") + e.what(), Icon::Error});
    // Returning here keeps the success message from following the error.
    return;
  }
  ui_.show_message({"Success", "File list saved successfully!", Icon::Information});
}

void FileListModel::load_list(const std::string& path) {
  std::vector<std::string> paths;
  try {
    paths = read_list_file(path);  // read whole before anything is added
  } catch (const std::exception& e) {
    ui_.show_message({"Error", std::string("Error loading list: ") + e.what(), Icon::Error});
    return;
  }
  // Files that have since been moved or deleted are dropped without a message of their own; only a
  // list with none left gets the warning.
  std::erase_if(paths, [](const std::string& p) { return !exists(p); });
  if (paths.empty()) {
    ui_.show_message({"Warning", "No valid files found in the list.", Icon::Warning});
    return;
  }
  add_files_to_list(paths);
  ui_.show_message({"Success", "Loaded " + std::to_string(paths.size()) + " file(s) from list.", Icon::Information});
}

// Changes the record only. The caller redraws, so that one tick does not cost a rebuild of every
// row; toggle_selected does its own update.
void FileListModel::set_selected(std::size_t index, bool selected) {
  if (index < file_list.size()) file_list[index].selected = selected;
}

void FileListModel::toggle_selected(std::size_t index) {
  if (index >= file_list.size()) return;
  file_list[index].selected = !file_list[index].selected;
  ui_.update_list_display();
}

void FileListModel::remove_selected() {
  // A copy of the records, so the questions below and the removal work on the same selection.
  const std::vector<FileRecord> selected = get_selected_files();
  if (selected.empty()) {
    ui_.show_message({"No Selection", "No files are selected. Please select files to remove.", Icon::Information});
    return;
  }
  // Selecting everything asks twice: first whether the whole list is really meant, then the usual
  // question with the names. A list of one file goes straight to the second, where "all" would say
  // nothing more.
  if (selected.size() == file_list.size() && file_list.size() > 1 &&
      !ui_.ask_yes_no(remove_all_question(file_list.size())))
    return;
  if (!ui_.ask_yes_no(remove_selected_question(selected))) return;

  std::set<std::string> paths;
  for (const FileRecord& record : selected) paths.insert(record.path);
  // Matching by path is enough because add_files_to_list lets no path in twice. The set keeps each
  // lookup short, and the other records keep their order.
  std::erase_if(file_list, [&](const FileRecord& r) { return paths.count(r.path) > 0; });
  ui_.update_list_display();
  update_file_count();
}

void FileListModel::clear_list() {
  // An empty list is left alone without a question.
  if (file_list.empty()) return;
  if (!ui_.ask_yes_no({"Clear List", "Are you sure you want to clear all files from the list?", Icon::Question}))
    return;
  file_list.clear();
  ui_.update_list_display();
  update_file_count();
}

// Returns copies in list order; changing them does not touch the list.
std::vector<FileRecord> FileListModel::get_selected_files() const {
  std::vector<FileRecord> out;
  std::copy_if(file_list.begin(), file_list.end(), std::back_inserter(out),
               [](const FileRecord& r) { return r.selected; });
  return out;
}

void FileListModel::update_file_status(const std::string& path, const std::string& status) {
  auto it = std::find_if(file_list.begin(), file_list.end(), [&](const FileRecord& r) { return r.path == path; });
  // A path that has left the list in the meantime is ignored.
  if (it != file_list.end()) it->status = status;
  ui_.update_list_display();
}

void FileListModel::update_file_count() {
  ui_.update_status_bar("Ready to convert", batch::texts::files_in_list(file_list.size()));
}

std::string FileListModel::get_file_type(const std::string& path) { return type_text_of(path); }

std::string FileListModel::get_file_size(const std::string& path) {
  // The error_code form reports a missing or unreadable file through ec instead of throwing, so
  // the file can still be listed, with "Unknown" as its size.
  std::error_code ec;
  const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
  return ec ? "Unknown" : size_text(bytes);
}

std::string FileListModel::size_text(std::uint64_t bytes) {
  static const char* const units[] = {"B", "KB", "MB", "GB"};
  double value = static_cast<double>(bytes);
  for (const char* unit : units) {
    if (value < 1024) return format_size(value, unit);
    value /= 1024;
  }
  // Reached after four divisions, so the value is already in TB: 1099511627776 bytes give "1.0
  // TB". Larger values stay in this unit.
  return format_size(value, "TB");
}

}  // namespace talvorin::filelist
