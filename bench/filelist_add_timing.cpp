// Adding 200 files at once to the list of a shown main window: every record appended
// rebuilds every row, as the list always does. Side by side: the same additions to the
// model alone (no rows), which shows what the rows cost. Run by bench/filelist_add.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>

#include "app/main_frame.h"
#include "filelist/file_list_model.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Lets the model run with no window behind it: messages and refresh requests are dropped and each
// question is answered no, so no dialog can stall the timing and no row is built.
class NoUi : public talvorin::filelist::FileListUi {
  void show_message(const talvorin::Box&) override {}
  bool ask_yes_no(const talvorin::Box&) override { return false; }
  void update_list_display() override {}
  void update_status_bar(const std::string&, const std::string&) override {}
};

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller's order stays as it was. The list must not be empty; seven
// runs give the element at index 3, and an even count would give the upper of the two middle
// values.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "filelist_add_timing: no display\n");
    return 1;
  }
  wxTheApp->SetExitOnFrameDelete(false);

  const fs::path dir = fs::temp_directory_path() / ("talvorin-add-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const char* kinds[] = {".pdf", ".docx", ".jpg", ".png", ".txt", ".csv", ".xlsx", ".md", ".html", ".json"};
  std::vector<std::string> paths;
  for (int i = 0; i < 200; ++i) {
    // Kinds rotate and sizes grow by 100 bytes: file 0 is an empty .pdf, file 199 a .json of
    // 19,900 bytes.
    const fs::path file = dir / ("file " + std::to_string(i) + kinds[i % std::size(kinds)]);
    std::ofstream(file) << std::string(100 * i, 'x');
    paths.push_back(file.string());
  }

  std::vector<double> window, model_only;
  for (int run = 0; run < 7; ++run) {
    auto* frame = new talvorin::app::MainFrame();
    frame->Show();
    // Handles the events that showing the window raised before the clock starts, so they are not
    // counted as adding.
    wxTheApp->Yield();
    const auto start = Clock::now();
    frame->file_panel->add_files_to_list(paths);
    frame->Update();  // painted
    window.push_back(ms_since(start));
    if (frame->file_panel->list_ctrl->GetItemCount() != 200) return 1;
    // Kept by value, because the model below uses it after the frame has been told to go.
    const std::set<std::string> formats = frame->supported_formats();
    frame->Destroy();
    wxTheApp->Yield();

    // A new model for each run, so the same paths are never already in its list.
    NoUi ui;
    talvorin::filelist::FileListModel model(formats, ui);
    const auto model_start = Clock::now();
    model.add_files_to_list(paths);
    model_only.push_back(ms_since(model_start));
  }
  fs::remove_all(dir);

  const double w = median(window), m = median(model_only);
  std::printf("adding 200 files, median of %zu:\n", window.size());
  // The target is 500 ms, so a median of 250 ms prints as 0.50.
  std::printf("  to the shown window:  %.1f ms  (%.2f of the 0.5 s target)\n", w, w / 500);
  std::printf("  to the model alone:   %.1f ms  (the rows cost %.1fx the model)\n", m, w / m);
  wxEntryCleanup();
  return 0;
}
