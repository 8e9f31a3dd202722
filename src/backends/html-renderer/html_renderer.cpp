// html-renderer: headless Chromium, started on first use and kept running, driven
// over its DevTools pipe; one tab per page.
//
// Supports: HTML, XHTML and MHT files read by Chromium itself; HTML text handed to a
// tab as if it were a file in the base folder (nothing is written there); the
// page's own styles, scripts and @page rules; A4 with 15 mm margins otherwise;
// backgrounds; no network, and local files only from the base folder and below;
// deadlines for loading and printing; a page whose scripts never end prints with
// scripts off; a Chromium that died or hangs is replaced for the next page; a run
// that knows it will print pages may start Chromium and its tabs before the first.
#include "backends/api/html_renderer.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "backends/api/backend.h"
#include "backends/html-renderer/browser.h"
#include "backends/html-renderer/chromium_executable.h"
#include "backends/html-renderer/file_url.h"
#include "backends/html-renderer/page_printer.h"
#include "common/file_error.h"
#include "common/strings.h"

namespace talvorin::backends {

namespace {

namespace fs = std::filesystem;
using chromium::Browser;
using chromium::BrowserGone;
using chromium::PageRequest;

constexpr std::string_view kTextPageName = ".talvorin-page.html";

// What Chromium would take a local file for, by its extension.
std::string mime_type_of(const fs::path& path) {
  const std::string ext = to_lower(path.extension().string());
  if (ext == ".mht" || ext == ".mhtml") return "multipart/related";
  if (ext == ".xhtml" || ext == ".xht") return "application/xhtml+xml";
  if (ext == ".svg") return "image/svg+xml";
  return "text/html";
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw file_error(errno, path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool same_folder(const fs::path& a, const fs::path& b) {
  std::error_code ec1, ec2;
  return fs::weakly_canonical(a, ec1) == fs::weakly_canonical(b, ec2) && !ec1 && !ec2;
}

class ChromiumRenderer final : public HtmlRenderer {
 public:
  ChromiumRenderer() : executable_(chromium::find_usable_executable()) {}

  void render_file(const std::string& html_path, const std::string& output_path,
                   const HtmlRenderOptions& options) override {
    const fs::path file = fs::absolute(html_path);
    if (options.base_folder && same_folder(*options.base_folder, file.parent_path())) {
      PageRequest request;
      request.url = chromium::file_url(file.string());
      request.presentational_hints = options.presentational_hints;
      request.folder = file.parent_path().string();
      print(std::move(request), output_path);
      return;
    }
    // Elsewhere than its own folder, the file is handed over as a document of that folder.
    print_document(read_bytes(file), file.filename().string(), mime_type_of(file), output_path, options);
  }

  void render_text(std::string_view html, const std::string& output_path, const HtmlRenderOptions& options) override {
    print_document(std::string(html), std::string(kTextPageName), "text/html; charset=utf-8", output_path, options);
  }

  void set_deadlines(std::chrono::milliseconds load, std::chrono::milliseconds print) override {
    std::lock_guard lock(mutex_);
    deadlines_ = {load, print};
  }

  void start_early(std::size_t pages) override {
    std::shared_ptr<Browser> browser;
    try {
      browser = current_browser().first;
    } catch (const std::exception&) {
      return;  // the first page tries again, and fails as it would have
    }
    browser->open_tabs_early(pages);
  }

 private:
  void print_document(std::string document, const std::string& name, const std::string& mime_type,
                      const std::string& output_path, const HtmlRenderOptions& options) {
    std::optional<fs::path> base;
    if (options.base_folder) base = fs::absolute(*options.base_folder);
    PageRequest request;
    request.document = std::move(document);
    request.mime_type = mime_type;
    request.presentational_hints = options.presentational_hints;
    print(std::move(request), output_path, base, name);
  }

  // A page given as text lives in the base folder, or in the browser's empty folder
  // without one: its address is only known once the browser is.
  void print(PageRequest request, const std::string& output_path, std::optional<fs::path> base = {},
             const std::string& name = {}) {
    for (int fresh_browsers = 0;;) {
      auto [browser, deadlines] = current_browser();
      if (request.document) {
        const fs::path folder = base.value_or(browser->empty_folder());
        request.url = chromium::file_url((folder / name).string());
        request.folder = folder.string();
      }
      try {
        chromium::print_page(*browser, request, output_path, deadlines);
        return;
      } catch (const BrowserGone& gone) {
        // The browser ended or hung under this page: a fresh one gets one more try.
        browser->abandon(gone.what());
        if (++fresh_browsers == 2) throw std::runtime_error(gone.what());
      } catch (const chromium::ScriptsNeverEnd& hung) {
        // Repeating the page would hang the same way: it prints as it reads
        // without them.
        if (!request.scripts) throw std::runtime_error(hung.what());
        request.scripts = false;
      } catch (const std::runtime_error& e) {
        throw std::runtime_error(e.what());  // the module's own types stay inside it
      }
    }
  }

  std::pair<std::shared_ptr<Browser>, chromium::Deadlines> current_browser() {
    std::lock_guard lock(mutex_);
    if (!browser_ || !browser_->alive()) {
      browser_.reset();  // pages still printing on it keep it until they end
      browser_ = Browser::start(executable_);
    }
    return {browser_, deadlines_};
  }

  const std::string executable_;
  std::mutex mutex_;
  std::shared_ptr<Browser> browser_;
  chromium::Deadlines deadlines_{std::chrono::seconds(15), std::chrono::seconds(120)};
};

}  // namespace

}  // namespace talvorin::backends

TALVORIN_BACKEND(talvorin::backends::HtmlRenderer, new talvorin::backends::ChromiumRenderer())
