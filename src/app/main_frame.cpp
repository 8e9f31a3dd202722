/*
 * Builds the main window and links its parts: the file list, the output panel, the status bar, the
 * converter and the library installer. The constructor creates the widgets from top to bottom,
 * then the status bar, which needs the file list, and last the run view, through which a run's
 * reports reach the window. The converter is shared by the format list, the PDF helpers and the
 * installation calls. Closing cuts the run view off before the window is deleted, so late reports
 * do not touch a dying frame.
 */
#include "app/main_frame.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "app/help_dialog.h"
#include "app/open_paths.h"
#include "app/output_panel.h"
#include "app/wx_run_view.h"
#include "batch/page_files.h"
#include "converter/output_naming.h"
#include "converter/pdf_converter.h"
#include "library_installer/dialogs/install_progress_dialog.h"
#include "library_installer/dialogs/system_library_dialog.h"
#include "library_installer/install_texts.h"
#include "library_installer/installation.h"
#include "ui/app_icon.h"

namespace talvorin::app {

namespace {

// Both the banner and the Add buttons use this blue as background, with white or kPaleBlue text on
// it, so a new shade has to suit those too.
const wxColour kBlue(0, 120, 215);
const wxColour kPaleBlue(200, 220, 255);
const wxColour kWindowGrey(240, 240, 240);

wxStaticText* label(wxWindow* parent, const char* text, const wxColour& colour, const wxFontInfo& font) {
  auto* out = new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(text));
  out->SetForegroundColour(colour);
  out->SetFont(wxFont(font));
  out->SetInitialSize();  // its minimum size was measured in the default font
  return out;
}

// The label goes through FromUTF8 because it contains symbols outside ASCII, which a conversion by
// the current locale could lose. The parent owns the button, so the returned pointer must not be
// deleted.
wxButton* add_button(wxWindow* parent, const char* text) {
  auto* button = new wxButton(parent, wxID_ANY, wxString::FromUTF8(text), wxDefaultPosition, wxSize(160, 50));
  button->SetBackgroundColour(kBlue);
  button->SetForegroundColour(*wxWHITE);
  button->SetFont(wxFont(wxFontInfo(10).Bold()));
  return button;
}

}  // namespace

MainFrame::MainFrame()
    : wxFrame(nullptr, wxID_ANY, kMainWindowTitle, wxDefaultPosition, wxSize(1100, 750), wxDEFAULT_FRAME_STYLE,
              kMainWindowTitle),
      converter(std::make_shared<PDFConverter>()) {
  ui::set_window_icon(*this);
  build_menu_bar();

  // The frame itself gets no sizer: wxWidgets stretches a frame's single child window over the
  // client area, not counting the menu and status bars. A second child directly on the frame would
  // end that.
  auto* main_panel = new wxPanel(this);
  main_panel->SetBackgroundColour(kWindowGrey);
  auto* stack = new wxBoxSizer(wxVERTICAL);
  banner_panel = build_banner(main_panel);
  stack->Add(banner_panel, 0, wxEXPAND);
  stack->AddSpacer(10);

  auto* button_row = new wxBoxSizer(wxHORIZONTAL);
  add_files_btn = add_button(main_panel, "📄 Add Files");
  add_folder_btn = add_button(main_panel, "📁 Add Folder");
  button_row->Add(add_files_btn, 0, wxALL, 5);
  button_row->Add(add_folder_btn, 0, wxALL, 5);
  stack->Add(button_row, 0, wxLEFT | wxRIGHT, 10);

  // The panel gets a reference to a frame still being built: the output panel, status bar and run
  // view do not exist yet at this point.
  file_panel = new filelist::FileListPanel(main_panel, *this);
  // The proportion of 1 gives the list all spare height when the window grows; the other rows have
  // 0 and keep their own.
  stack->Add(file_panel, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  output_panel = new OutputPanel(main_panel, this);
  stack->Add(output_panel, 0, wxEXPAND | wxALL, 10);
  main_panel->SetSizer(stack);

  // Files dropped from a file manager join the list as if chosen with Add Files.
  file_panel->list_ctrl->SetDropTarget(new PathDropTarget(*this));
  // The handlers are methods of the list panel, so the buttons reach it directly although they are
  // its siblings, not its children.
  add_files_btn->Bind(wxEVT_BUTTON, &filelist::FileListPanel::on_add_files, file_panel);
  add_folder_btn->Bind(wxEVT_BUTTON, &filelist::FileListPanel::on_add_folder, file_panel);

  build_status_bar();
  // Shared, because callbacks given to others, such as post in install_missing_libraries, keep a
  // reference that may outlive the frame.
  run_view_ = std::make_shared<WxRunView>(this);
  Centre();
  // Put off until the event loop runs, so the constructor has finished and the window does not
  // wait for the library work.
  CallAfter(&MainFrame::check_missing_libraries);
}

MainFrame::~MainFrame() {
  // From here on a run's reports have no window to go to.
  run_view_->detach();
}

void MainFrame::build_menu_bar() {
  auto* file_menu = new wxMenu;
  // The text after the tab sets the shortcut key; the last argument is the help line wxWidgets
  // shows in the status bar while the item is highlighted.
  file_menu->Append(wxID_EXIT, "Exit\tCtrl+Q", "Exit application");
  auto* help_menu = new wxMenu;
  help_menu->Append(wxID_HELP, "Help\tF1", "View help documentation");
  help_menu->AppendSeparator();
  help_menu->Append(wxID_ABOUT, "About", "About TALVORIN");
  auto* bar = new wxMenuBar;
  bar->Append(file_menu, "&File");
  bar->Append(help_menu, "&Help");
  // From here the frame owns the bar, and the bar its menus. The items are bound on the frame
  // because their events travel up to it.
  SetMenuBar(bar);
  Bind(wxEVT_MENU, &MainFrame::on_exit, this, wxID_EXIT);
  Bind(wxEVT_MENU, &MainFrame::on_help, this, wxID_HELP);
  Bind(wxEVT_MENU, &MainFrame::on_about, this, wxID_ABOUT);
}

wxPanel* MainFrame::build_banner(wxWindow* parent) {
  auto* banner = new wxPanel(parent);
  banner->SetBackgroundColour(kBlue);

  auto* left = new wxBoxSizer(wxVERTICAL);
  left->AddSpacer(15);
  left->Add(label(banner, "TALVORIN", *wxWHITE, wxFontInfo(24).Bold()));
  left->AddSpacer(5);
  left->Add(label(banner, "Universal File to PDF Converter", kPaleBlue, wxFontInfo(10)));
  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(label(banner, "Version 1.0", kPaleBlue, wxFontInfo(9)));

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddSpacer(20);
  row->Add(left, 0, wxALL, 10);
  // Takes the free width between the two columns, which keeps the version text at the right edge.
  row->AddStretchSpacer();
  row->Add(right, 0, wxALL, 10);
  row->AddSpacer(20);
  row->SetMinSize(wxSize(100, 80));  // on the sizer, so the banner still grows to fit its text
  banner->SetSizer(row);
  return banner;
}

void MainFrame::build_status_bar() {
  statusbar = CreateStatusBar(2);
  // The -1 field takes what the fixed 180 pixels leave: in a frame 1100 wide, roughly 920 for the
  // message and 180 for the file count.
  const int widths[] = {-1, 180};
  statusbar->SetStatusWidths(2, widths);
  statusbar->SetBackgroundColour(wxColour(245, 245, 245));
  // Comes after the fields are set up, because the file count has its place in the second one.
  file_panel->update_file_count();
}

// An empty file_count keeps the count already shown, whereas an empty message clears the message
// field.
void MainFrame::update_status_bar(const std::string& message, const std::string& file_count) {
  statusbar->SetStatusText(wxString::FromUTF8(message), 0);
  if (!file_count.empty()) statusbar->SetStatusText(wxString::FromUTF8(file_count), 1);
}

// The reference points into the converter, so it is valid just as long as that object lives.
const std::set<std::string>& MainFrame::supported_formats() const { return converter->supported_formats; }

// Close() sends the same close event as the window's own button, so both ways out pass through the
// same handling and, unless it is vetoed, Destroy().
void MainFrame::on_exit(wxCommandEvent&) { Close(); }

// After this the destructor detaches the run view once more, so detach() has to bear being called
// twice. The destructor's call covers a frame deleted without Destroy().
bool MainFrame::Destroy() {
  // Closing ends here too. A run still going reports to nobody from now on, also
  // what it queued before: the window is deleted only later, when idle.
  run_view_->detach();
  return wxFrame::Destroy();
}

void MainFrame::on_help(wxCommandEvent&) {
  // A dialog may live on the stack here because ShowModal() returns after it has been closed.
  HelpDialog dialog(this);
  dialog.ShowModal();
}

void MainFrame::on_about(wxCommandEvent&) {
  AboutDialog dialog(this);
  dialog.ShowModal();
}

// Works outside a batch run: each call passes a newly made RunOutputs, shared with no run and no
// other call. _combine_pdfs does the same.
std::vector<std::string> MainFrame::_split_pdf_pages(const std::string& pdf_path, const std::string& output_folder) {
  return batch::split_pdf_pages(*converter, pdf_path, output_folder, std::make_shared<RunOutputs>());
}

std::string MainFrame::_combine_pdfs(const std::vector<std::string>& paths, const std::string& output_folder) {
  return batch::combine_pdfs(*converter, paths, output_folder, std::make_shared<RunOutputs>());
}

// Opens no dialog itself. It passes the registry of the converter this window uses, as
// install_missing_libraries does, so both ways of installing serve the same object.
void MainFrame::check_missing_libraries() {
  library_installer::start_silent_installation(converter->backends().dir(),
                                               library_installer::load_into(converter->backend_registry()));
}

void MainFrame::show_system_library_error(const std::string& file_name, const std::string& message) {
  library_installer::SystemLibraryDialog dialog(this, file_name, message);
  dialog.ShowModal();
}

void MainFrame::show_install_dialog(const std::string& file_name, const std::vector<std::string>& packages,
                                    const std::string& message) {
  // Note the order: the message comes before the packages here, but after them in this method's
  // own parameters.
  const Box question = library_installer::texts::install_question(file_name, message, packages);
  wxMessageDialog dialog(this, wxString::FromUTF8(question.text), wxString::FromUTF8(question.title),
                         wxYES_NO | wxYES_DEFAULT | wxICON_QUESTION);
  // Yes is the default button, so Enter installs; No or closing the question leaves everything as
  // it was. The progress dialog is modal as well, so the caller continues after that has closed.
  if (dialog.ShowModal() == wxID_YES) install_missing_libraries(packages, file_name);
}

void MainFrame::install_missing_libraries(const std::vector<std::string>& packages, const std::string& file_name) {
  // Captures the run view and not the frame, so a copy kept by the installation stays valid after
  // the window has gone. The calls take the same route as a run's reports, and detach() therefore
  // applies to them too.
  auto post = [view = run_view_](std::function<void()> call) {
    view->post([call = std::move(call)](MainFrame&) { call(); });
  };
  library_installer::InstallProgressDialog dialog(this, packages, file_name, post,
                                                  {.on_installed = library_installer::load_into(converter->backend_registry())});
  dialog.ShowModal();
}

}  // namespace talvorin::app
