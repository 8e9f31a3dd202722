// The file list as the user sees it: a report-view list with a check box and an
// icon per row, and the buttons that change it. Every change goes to the model and
// then every row is rebuilt from the model's records (the rows read the records
// whenever they are drawn).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/panel.h>

#include "filelist/file_list_model.h"
#include "filelist/folder_walk.h"

class wxButton;

namespace talvorin::filelist {

// What the panel needs from the main window.
class FileListHost {
 public:
  virtual ~FileListHost() = default;
  // The engine's supported extensions, lower case with their dot.
  virtual const std::set<std::string>& supported_formats() const = 0;
  virtual void update_status_bar(const std::string& message, const std::string& file_count) = 0;
};

class FileListPanel : public wxPanel, private FileListUi {
 public:
  static constexpr std::size_t MAX_FILES_PER_BATCH = FileListModel::MAX_FILES_PER_BATCH;

  FileListPanel(wxWindow* parent, FileListHost& main_frame);

  const std::vector<FileRecord>& file_list() const { return model_.file_list; }

  void on_add_files(wxCommandEvent& event);
  void on_add_folder(wxCommandEvent& event);
  void add_files_to_list(const std::vector<std::string>& file_paths);
  // What Add Folder, Save list and Load list do with the folder or file chosen.
  void scan_folder(const std::string& folder_path);
  void save_list(const std::string& list_path) { model_.save_list(list_path); }
  void load_list(const std::string& list_path) { model_.load_list(list_path); }
  // The folder walk over the engine's formats; reads no record, so any thread may run it.
  std::optional<std::vector<std::string>> add_folder_files(const std::string& folder_path,
                                                           const ScanProgressCallback& progress_callback = {},
                                                           const std::atomic<bool>* cancel_flag = nullptr) const;
  // What a folder scan found, cut to the free places, added.
  void add_found_files(const std::vector<std::string>& found) { model_.add_found_files(found); }
  const std::set<std::string>& supported_formats() const { return main_frame_.supported_formats(); }
  static std::string get_file_type(const std::string& path) { return FileListModel::get_file_type(path); }
  static std::string get_file_size(const std::string& path) { return FileListModel::get_file_size(path); }
  void update_list_display() override;

  void on_item_checked(wxListEvent& event);
  void on_item_unchecked(wxListEvent& event);
  void on_item_activated(wxListEvent& event);
  void on_remove_selected(wxCommandEvent& event);
  void on_clear_list(wxCommandEvent& event);
  void on_save_list(wxCommandEvent& event);
  void on_load_list(wxCommandEvent& event);

  std::vector<FileRecord> get_selected_files() const { return model_.get_selected_files(); }
  void update_file_status(const std::string& path, const std::string& status);
  void update_file_count() { model_.update_file_count(); }

  wxListCtrl* list_ctrl = nullptr;
  wxImageList* image_list = nullptr;  // owned by list_ctrl
  // Extension (with its dot) -> icon; "default" for every other.
  std::map<std::string, int> icon_indices;
  bool use_native_checkboxes = false;
  wxButton* remove_btn = nullptr;
  wxButton* clear_btn = nullptr;
  wxButton* save_btn = nullptr;
  wxButton* load_btn = nullptr;

 private:
  void _create_icons();
  void set_checked(wxListEvent& event, bool checked);
  int icon_of(const std::string& path) const;

  // FileListUi
  void show_message(const Box& box) override;
  bool ask_yes_no(const Box& question) override;
  void update_status_bar(const std::string& message, const std::string& file_count) override;

  FileListHost& main_frame_;
  FileListModel model_;
};

// The Add Files dialog's wildcard: "label|patterns|..." over the filter table.
wxString add_files_wildcard();
// The wildcard of the saved-list dialogs.
inline constexpr const char* kListFileWildcard = "FLIST files (*.flist)|*.flist";

}  // namespace talvorin::filelist
