// html-command-renderer: the wkhtmltopdf program from PATH, with its default page
// options, run without a shell on the page text given on its standard input.
//
// Offline and blind to this machine's files: no local file loads (the page comes
// from anywhere, and its PDF may be shared), and every network request goes to a
// proxy address that takes no connections, so it fails at once. wkhtmltopdf still
// writes the page then, and says so with exit status 1 and a network error: that
// counts as done. A page that fails with its scripts, or does not finish within a
// short time limit, gets one more try with scripts off.
#include "backends/api/html_command_renderer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/api/backend.h"
#include "common/child_process.h"
#include "common/file_error.h"

namespace talvorin::backends {

namespace {

constexpr const char* kProgram = "wkhtmltopdf";
// A page prints within seconds; without scripts nothing can hold it up but its
// size, which gets the longer limit.
constexpr std::chrono::seconds kLimitWithScripts(15);
constexpr std::chrono::seconds kLimitWithoutScripts(60);

std::string trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// wkhtmltopdf's useful complaint is its last line; Qt's start-up notes come first.
std::string last_line(const std::string& text) {
  const std::string t = trimmed(text);
  const auto newline = t.rfind('\n');
  return newline == std::string::npos ? t : t.substr(newline + 1);
}

std::string program_path() {
  if (auto program = child::find_in_path(kProgram)) return *program;
  throw std::runtime_error("wkhtmltopdf not found in PATH");
}

// Whether the file is a whole PDF: its header, and its end marker near the end.
bool complete_pdf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char header[5] = {};
  if (!in.read(header, sizeof header) || std::string_view(header, sizeof header) != "%PDF-") return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  const std::streamoff tail = std::min<std::streamoff>(size, 1024);
  std::string end(static_cast<std::size_t>(tail), '\0');
  in.seekg(size - tail);
  return in.read(end.data(), tail) && end.find("%%EOF") != std::string::npos;
}

class Wkhtmltopdf final : public HtmlCommandRenderer {
 public:
  Wkhtmltopdf() { program_path(); }

  // Scripts are what most often keeps a page from printing (one that never ends,
  // one that leaves for an address it may not load): the second try goes without.
  void render_text(std::string_view html, const std::string& output_path) override {
    try {
      if (render(html, output_path, true, kLimitWithScripts)) return;
    } catch (const std::runtime_error&) {
    }
    if (render(html, output_path, false, kLimitWithoutScripts)) return;
    throw std::runtime_error("wkhtmltopdf did not finish within " + std::to_string(kLimitWithoutScripts.count()) +
                             " s");
  }

 private:
  // False when the program ran out of time; throws when it failed.
  static bool render(std::string_view html, const std::string& output_path, bool scripts,
                     std::chrono::seconds limit) {
    std::vector<std::string> argv = {program_path(), "--quiet", "--disable-local-file-access", "--proxy",
                                     "http://127.0.0.1:0"};
    if (!scripts) argv.push_back("--disable-javascript");
    argv.insert(argv.end(), {"-", "-"});
    const int out = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) throw file_error(errno, output_path);
    child::RunResult result;
    try {
      result = child::run(argv, html, limit, out);
    } catch (...) {
      ::close(out);
      throw;
    }
    ::close(out);
    if (result.timed_out) return false;
    // A resource refused or unreachable: the page is written without it.
    const bool refused_resource =
        result.exit_status == 1 && result.err.find("due to network error") != std::string::npos;
    if (result.exit_status != 0 && !(refused_resource && complete_pdf(output_path))) {
      std::string why = last_line(result.err);
      if (why.empty()) why = "exit status " + std::to_string(result.exit_status);
      throw std::runtime_error("wkhtmltopdf failed: " + why);
    }
    return true;
  }
};

}  // namespace

}  // namespace talvorin::backends

TALVORIN_BACKEND(talvorin::backends::HtmlCommandRenderer, new talvorin::backends::Wkhtmltopdf())
