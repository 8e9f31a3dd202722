// The file list without its window: the ordered FileRecords with their checks and
// limit, and every message and question about them. What the user sees goes through
// FileListUi, so the panel shows it and tests read it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/message_box.h"

namespace talvorin::filelist {

struct FileRecord {
  std::string path;  // exactly as received; unique in the list
  std::string name;
  std::string type;
  std::string size;
  bool selected = true;
  std::string status = "Pending";
};

class FileListUi {
 public:
  virtual ~FileListUi() = default;
  // A box with an OK button.
  virtual void show_message(const Box& box) = 0;
  // A box with Yes and No; true on Yes.
  virtual bool ask_yes_no(const Box& question) = 0;
  // Rebuild every row from the records.
  virtual void update_list_display() = 0;
  // The main window's status bar: field 0, and field 1 when file_count is not empty.
  virtual void update_status_bar(const std::string& message, const std::string& file_count) = 0;
};

class FileListModel {
 public:
  static constexpr std::size_t MAX_FILES_PER_BATCH = 200;

  FileListModel(std::set<std::string> supported_formats, FileListUi& ui);

  std::vector<FileRecord> file_list;

  // The paths chosen in the Add Files dialog cut to the free places, before any other
  // test; tells the user when the list is full (nothing kept) or only some fit.
  std::vector<std::string> cut_to_free_places(const std::vector<std::string>& chosen);
  // Adds the supported paths not listed yet, within the limit, rebuilding the rows
  // after each record.
  void add_files_to_list(const std::vector<std::string>& file_paths);

  // What a folder scan found, in walk order: cut to the free places with the folder's
  // limit messages (paths already listed count too), then added. A scan that found
  // nothing says so.
  void add_found_files(const std::vector<std::string>& found);

  // Save list: false, the user told, when there is nothing to save.
  bool has_files_to_save();
  // Writes every record's path to the list file at path; tells the user how it went.
  void save_list(const std::string& path);
  // Adds the paths of the list file at path that exist; tells the user how it went.
  void load_list(const std::string& path);

  // The check box of a row; an index past the list is ignored.
  void set_selected(std::size_t index, bool selected);
  // Row activation where the list has no check boxes.
  void toggle_selected(std::size_t index);

  void remove_selected();
  void clear_list();
  std::vector<FileRecord> get_selected_files() const;
  // The first record with this path takes the status; the rows are rebuilt either way.
  void update_file_status(const std::string& path, const std::string& status);
  // "Ready to convert" and "{n} files in list" in the status bar.
  void update_file_count();

  static std::string get_file_type(const std::string& path);
  // The file's size now, as size_text gives it; "Unknown" when it cannot be read.
  static std::string get_file_size(const std::string& path);
  // 1536 -> "1.5 KB"; 1048575 -> "1024.0 KB".
  static std::string size_text(std::uint64_t bytes);

 private:
  bool listed(const std::string& path) const;
  void show_limit_message(std::size_t current);
  // How many of `wanted` more fit; shows the limit message when not all do.
  std::size_t places_for(std::size_t wanted);

  std::set<std::string> supported_formats_;
  FileListUi& ui_;
};

}  // namespace talvorin::filelist
