// Prints one page with the html-renderer module, starts a second page that never
// finishes loading, and ends through end_process_now while it loads, as the CLI and
// the app do when a conversion abandoned for its time limit still runs. The test
// looks at what is left: talvorin-quick-exit PAGE STUCK_PAGE OUTPUT_FOLDER
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "backends/api/html_renderer.h"
#include "converter/backend_registry.h"
#include "converter/output_naming.h"

int main(int argc, char** argv) {
  using namespace talvorin;
  if (argc != 4) return 2;
  const std::string page = argv[1], stuck = argv[2], output = argv[3];
  auto registry = BackendRegistry::process();
  auto* renderer = registry->get<backends::HtmlRenderer>();
  if (!renderer) return 3;
  const std::string folder = std::filesystem::path(page).parent_path().string();
  try {
    renderer->render_file(page, output + "/page.pdf", {folder, true});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the first page failed: %s\n", e.what());  // Chromium runs all the same
  }
  std::thread([=] {
    try {
      renderer->render_file(stuck, output + "/stuck.pdf", {folder, true});
    } catch (const std::exception&) {
    }
  }).detach();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  std::printf("quitting\n");
  end_process_now(0);
}
