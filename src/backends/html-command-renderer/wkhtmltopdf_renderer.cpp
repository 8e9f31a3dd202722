// html-command-renderer: the wkhtmltopdf program from PATH, with its default page
// options, run without a shell on the page text given on its standard input.
//
// Local files only: images and style sheets addressed by file:// or absolute path
// load; every network request goes to a proxy address that takes no connections,
// so it fails at once and the page prints without it. A time limit ends a run that
// never finishes.
#include "backends/api/html_command_renderer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cerrno>
#include <stdexcept>

#include "backends/api/backend.h"
#include "backends/common/child_process.h"
#include "backends/common/file_error.h"

namespace talvorin::backends {

namespace {

constexpr const char* kProgram = "wkhtmltopdf";
constexpr std::chrono::seconds kTimeLimit(120);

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

class Wkhtmltopdf final : public HtmlCommandRenderer {
 public:
  Wkhtmltopdf() { program_path(); }

  void render_text(std::string_view html, const std::string& output_path) override {
    const std::string program = program_path();
    const int out = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) throw file_error(errno, output_path);
    child::RunResult result;
    try {
      result = child::run({program, "--quiet", "--enable-local-file-access", "--proxy", "http://127.0.0.1:0", "-", "-"},
                          html, kTimeLimit, out);
    } catch (...) {
      ::close(out);
      throw;
    }
    ::close(out);
    if (result.timed_out)
      throw std::runtime_error("wkhtmltopdf did not finish within " + std::to_string(kTimeLimit.count()) + " s");
    if (result.exit_status != 0) {
      std::string why = last_line(result.err);
      if (why.empty()) why = "exit status " + std::to_string(result.exit_status);
      throw std::runtime_error("wkhtmltopdf failed: " + why);
    }
  }
};

}  // namespace

}  // namespace talvorin::backends

TALVORIN_BACKEND(talvorin::backends::HtmlCommandRenderer, new talvorin::backends::Wkhtmltopdf())
