/*
 * Shows the file list in a wxWidgets panel and passes clicks, ticks and dialog results to the
 * model. The model answers through the FileListUi methods at the end, which open message boxes,
 * repaint the rows or forward to the main frame's status bar. The list control is virtual: it
 * reads the model's records whenever it paints, so a change to them becomes visible only after a
 * refresh. Icons are drawn once at construction and found by extension afterwards.
 */
#include "filelist/file_list_panel.h"

#include <algorithm>
#include <functional>
#include <utility>

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/renderer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "converter/file_names.h"
#include "filelist/file_kinds.h"
#include "filelist/folder_scan_dialog.h"
#include "ui/message_boxes.h"

namespace talvorin::filelist {

namespace {

constexpr int kIconSize = 16;

struct Column {
  const char* title;
  int width;
};
constexpr Column kColumns[] = {{"#", 45}, {"Name", 320}, {"Type", 180}, {"Size", 90}, {"Status", 120}};
// These values index kColumns and are also the column numbers the control passes to RecordRows, so
// both must keep the same order.
enum { kNumberColumn, kNameColumn, kTypeColumn, kSizeColumn, kStatusColumn };

wxString utf8(const std::string& text) { return wxString::FromUTF8(text); }

// Where the ink of text drawn at the origin begins; the text cell's leading and side
// bearing lie above and left of it.
wxPoint ink_offset(const wxBitmap& drawn, const wxColour& background) {
  const wxImage image = drawn.ConvertToImage();
  // Starts just past the bottom right corner, so any ink pixel lowers it.
  wxPoint first(image.GetWidth(), image.GetHeight());
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) != background) {
        // Left edge and top edge are found separately and may come from different pixels: ink at
        // (2,5) and (4,3) gives (2,3).
        first.x = std::min(first.x, x);
        first.y = std::min(first.y, y);
      }
  // x is still the full width when no pixel differed from the background; the letter then needs no
  // shift.
  return first.x < image.GetWidth() ? first : wxPoint(0, 0);
}

wxBitmap draw_letter(const IconLook& look, int size, wxPoint at) {
  wxBitmap bitmap(size, size);
  wxMemoryDC dc(bitmap);
  const wxColour background(look.background.r, look.background.g, look.background.b);
  dc.SetBackground(wxBrush(background));
  dc.Clear();
  dc.SetFont(wxFontInfo(look.point_size).Family(wxFONTFAMILY_DEFAULT).Bold());
  dc.SetTextForeground(*wxWHITE);
  dc.DrawText(wxString::FromUTF8(look.letter.data(), look.letter.size()), at);
  // The bitmap has to be released from the DC before it is copied out or used elsewhere.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

// The letter's own top-left corner goes to the look's offset, whatever the font's
// leading, so it stays inside the 16 pixels.
wxBitmap draw_icon(const IconLook& look) {
  const wxColour background(look.background.r, look.background.g, look.background.b);
  // Measured on a 64-pixel canvas, so that bearing and leading cannot push the letter out of the
  // picture before it is found.
  const wxPoint ink = ink_offset(draw_letter(look, 4 * kIconSize, {0, 0}), background);
  // Takes the measured bearing off the wanted place. With a look at (4,2) and ink starting at
  // (1,3), the text is drawn at (3,-1) and its ink lands on (4,2).
  return draw_letter(look, kIconSize, wxPoint(look.x, look.y) - ink);
}

// Rows drawn from the records each time they are painted, so rebuilding every row is
// telling the control how many there are and that all of them changed: a cost that
// does not grow with the rows, where filling 200 rows item by item after each of 200
// additions measured seconds.
class RecordRows : public wxListCtrl {
 public:
  RecordRows(wxWindow* parent, const std::vector<FileRecord>& records, std::function<int(const std::string&)> icon_of)
      : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_VIRTUAL),
        records_(records),
        icon_of_(std::move(icon_of)) {}

  wxString OnGetItemText(long row, long column) const override {
    // The record count and the control's item count change at different moments. After a removal
    // the control may still ask for a row that is gone, until SetItemCount tells it the new
    // number.
    if (!exists(row)) return {};
    const FileRecord& record = records_[row];
    switch (column) {
      case kNumberColumn: return std::to_string(row + 1);
      case kNameColumn: return utf8(record.name);
      case kTypeColumn: return utf8(record.type);
      case kSizeColumn: return utf8(record.size);
      case kStatusColumn: return utf8(record.status);
    }
    return {};
  }
  // No image for the row itself, which would put it in the "#" column; the next method gives the
  // icon to the Name column instead.
  int OnGetItemImage(long) const override { return -1; }
  int OnGetItemColumnImage(long row, long column) const override {
    return column == kNameColumn && exists(row) ? icon_of_(records_[row].path) : -1;
  }
  // The tick has no storage in the control: it is the record's selected flag, so a click shows
  // only once the record has been changed and the row repainted.
  bool OnGetItemIsChecked(long row) const override { return exists(row) && records_[row].selected; }

 private:
  bool exists(long row) const { return row >= 0 && static_cast<std::size_t>(row) < records_.size(); }

  // A reference, not a copy: the rows follow the model's vector, which must stay in place while
  // the control can paint.
  const std::vector<FileRecord>& records_;
  std::function<int(const std::string&)> icon_of_;
};

wxButton* list_button(wxWindow* parent, const char* label, int width) {
  auto* button = new wxButton(parent, wxID_ANY, label, wxDefaultPosition, wxSize(width, 32));
  button->SetBackgroundColour(wxColour(240, 240, 240));
  return button;
}

}  // namespace

// Builds wxFileDialog's format, label and patterns in turn with '|' between them, as in "Word
// documents (*.doc;*.docx)|*.doc;*.docx". Labels and patterns must therefore contain no '|'.
wxString add_files_wildcard() {
  wxString out;
  for (const FileFilter& filter : add_files_filters()) {
    if (!out.empty()) out += "|";
    out += utf8(filter.label) + "|" + utf8(filter.patterns);
  }
  return out;
}

// The model receives the panel while it is still being constructed, which works because its
// constructor only stores the reference. No model method that reports to the UI may be called
// before list_ctrl exists.
FileListPanel::FileListPanel(wxWindow* parent, FileListHost& main_frame)
    : wxPanel(parent), main_frame_(main_frame), model_(main_frame.supported_formats(), *this) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->AddSpacer(10);

  auto* heading = new wxStaticText(this, wxID_ANY, "List of files");
  heading->SetFont(wxFontInfo(11).Bold());
  heading->SetForegroundColour(wxColour(50, 50, 50));
  heading->SetInitialSize();  // measured again in its own font
  sizer->Add(heading, 0, wxLEFT | wxTOP | wxBOTTOM, 10);

  list_ctrl = new RecordRows(this, model_.file_list, [this](const std::string& path) { return icon_of(path); });
  list_ctrl->SetBackgroundColour(*wxWHITE);
  // False where the platform's control has no check boxes; activating a row then toggles it
  // instead.
  use_native_checkboxes = list_ctrl->EnableCheckBoxes(true);
  for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
    list_ctrl->InsertColumn(i, kColumns[i].title, wxLIST_FORMAT_LEFT, kColumns[i].width);
  // The check box is drawn inside the "#" column; widen it where the box would leave
  // too little room for "200", which would otherwise be cut to its first digit.
  if (use_native_checkboxes) {
    // Room for the box, the widest row number and 16 pixels of margin. A 16-pixel box and 24
    // pixels of text need 56, which replaces the default 45. "200" stands for the list's limit, so
    // a higher limit with more digits needs a wider sample.
    const int needed = wxRendererNative::Get().GetCheckBoxSize(list_ctrl).x + list_ctrl->GetTextExtent("200").x + 16;
    list_ctrl->SetColumnWidth(kNumberColumn, std::max(kColumns[kNumberColumn].width, needed));
  }
  _create_icons();
  sizer->Add(list_ctrl, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  remove_btn = list_button(this, "Remove selected", 120);
  clear_btn = list_button(this, "Clear list", 100);
  save_btn = list_button(this, "Save list", 100);
  load_btn = list_button(this, "Load list", 100);
  for (wxButton* button : {remove_btn, clear_btn, save_btn, load_btn}) buttons->Add(button, 0, wxALL, 5);
  buttons->AddStretchSpacer();
  sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(sizer);

  remove_btn->Bind(wxEVT_BUTTON, &FileListPanel::on_remove_selected, this);
  clear_btn->Bind(wxEVT_BUTTON, &FileListPanel::on_clear_list, this);
  save_btn->Bind(wxEVT_BUTTON, &FileListPanel::on_save_list, this);
  load_btn->Bind(wxEVT_BUTTON, &FileListPanel::on_load_list, this);
  list_ctrl->Bind(wxEVT_LIST_ITEM_CHECKED, &FileListPanel::on_item_checked, this);
  list_ctrl->Bind(wxEVT_LIST_ITEM_UNCHECKED, &FileListPanel::on_item_unchecked, this);
  list_ctrl->Bind(wxEVT_LIST_ITEM_ACTIVATED, &FileListPanel::on_item_activated, this);
}

void FileListPanel::_create_icons() {
  image_list = new wxImageList(kIconSize, kIconSize, false);
  std::map<IconKind, int> index_of;
  for (const IconLook& look : icon_looks()) index_of[look.kind] = image_list->Add(draw_icon(look));
  // Extensions that share an IconKind share one image, so .jpg and .png get the same index. at()
  // throws if a kind has no look.
  for (const FileKind& kind : file_kinds()) icon_indices[std::string(kind.extension)] = index_of.at(kind.icon);
  // The key has no dot, so it cannot clash with an extension from the table.
  icon_indices["default"] = index_of.at(IconKind::Default);
  // AssignImageList hands ownership to the control, which deletes the list; the panel must not.
  list_ctrl->AssignImageList(image_list, wxIMAGE_LIST_SMALL);
}

int FileListPanel::icon_of(const std::string& path) const {
  auto it = icon_indices.find(file_extension(path));
  return it != icon_indices.end() ? it->second : icon_indices.at("default");
}

// The choice is cut to the free places before its formats are checked. With 190 files listed and
// 15 chosen, the user is told once and 10 go on; those fit, so add_files_to_list shows no second
// limit message.
void FileListPanel::on_add_files(wxCommandEvent&) {
  wxFileDialog dialog(this, "Select files to convert", wxEmptyString, wxEmptyString, add_files_wildcard(),
                      wxFD_OPEN | wxFD_MULTIPLE);
  if (dialog.ShowModal() != wxID_OK) return;
  wxArrayString chosen;
  dialog.GetPaths(chosen);
  std::vector<std::string> paths;
  for (const wxString& path : chosen) paths.push_back(path.utf8_string());
  const std::vector<std::string> kept = model_.cut_to_free_places(paths);
  // Nothing is kept when the list is full, and the user has already been told.
  if (!kept.empty()) add_files_to_list(kept);
}

void FileListPanel::on_add_folder(wxCommandEvent&) {
  wxDirDialog chooser(this, "Select folder to add files from");
  if (chooser.ShowModal() == wxID_OK) scan_folder(chooser.GetPath().utf8_string());
}

// Returns while the scan is still going on, so no result is available to the caller here.
void FileListPanel::scan_folder(const std::string& folder_path) {
  // Modeless, and destroyed by itself once the scan has been handed over or abandoned.
  auto* dialog = new FolderScanProgressDialog(this, folder_path);
  dialog->Show();
  dialog->start_timer();
}

std::optional<std::vector<std::string>> FileListPanel::add_folder_files(const std::string& folder_path,
                                                                        const ScanProgressCallback& progress_callback,
                                                                        const std::atomic<bool>* cancel_flag) const {
  // The namespace is needed: inside the class the plain name means this method, not the free
  // function. The method only returns what was found and leaves the list as it is.
  return filelist::add_folder_files(folder_path, supported_formats(), progress_callback, cancel_flag);
}

void FileListPanel::add_files_to_list(const std::vector<std::string>& file_paths) {
  model_.add_files_to_list(file_paths);
}

void FileListPanel::update_list_display() {
  const auto rows = static_cast<long>(model_.file_list.size());
  // The count goes first, so that the control asks only for rows that exist.
  list_ctrl->SetItemCount(rows);
  // Skipped for an empty list, whose last row would be -1. The full Refresh after it also clears
  // the area where removed rows stood.
  if (rows > 0) list_ctrl->RefreshItems(0, rows - 1);
  list_ctrl->Refresh();
}

void FileListPanel::set_checked(wxListEvent& event, bool checked) {
  // A negative index means the event belongs to no row; cast to size_t it would become a huge
  // number.
  if (event.GetIndex() < 0) return;
  model_.set_selected(static_cast<std::size_t>(event.GetIndex()), checked);
  // set_selected does not redraw, and only this row has changed.
  list_ctrl->RefreshItem(event.GetIndex());
}

void FileListPanel::on_item_checked(wxListEvent& event) { set_checked(event, true); }

void FileListPanel::on_item_unchecked(wxListEvent& event) { set_checked(event, false); }

void FileListPanel::on_item_activated(wxListEvent& event) {
  // With native check boxes the box alone changes the selection, so a double click or Enter on a
  // row leaves it as it was.
  if (!use_native_checkboxes && event.GetIndex() >= 0)
    model_.toggle_selected(static_cast<std::size_t>(event.GetIndex()));
}

void FileListPanel::on_remove_selected(wxCommandEvent&) { model_.remove_selected(); }

void FileListPanel::on_clear_list(wxCommandEvent&) { model_.clear_list(); }

void FileListPanel::on_save_list(wxCommandEvent&) {
  // Asked before the dialog opens, so the user does not choose a name for an empty list.
  if (!model_.has_files_to_save()) return;
  // The dialog asks before it lets an existing file be replaced.
  wxFileDialog dialog(this, "Save file list", wxEmptyString, wxEmptyString, kListFileWildcard,
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() == wxID_OK) save_list(dialog.GetPath().utf8_string());
}

void FileListPanel::on_load_list(wxCommandEvent&) {
  wxFileDialog dialog(this, "Load file list", wxEmptyString, wxEmptyString, kListFileWildcard, wxFD_OPEN);
  if (dialog.ShowModal() == wxID_OK) load_list(dialog.GetPath().utf8_string());
}

void FileListPanel::update_file_status(const std::string& path, const std::string& status) {
  model_.update_file_status(path, status);
}

// From here on, the methods the model calls back; the boxes get this panel as their parent.
void FileListPanel::show_message(const Box& box) { ui::show_box(this, box); }

bool FileListPanel::ask_yes_no(const Box& question) { return ui::ask_yes_no(this, question); }

void FileListPanel::update_status_bar(const std::string& message, const std::string& file_count) {
  main_frame_.update_status_bar(message, file_count);
}

}  // namespace talvorin::filelist
