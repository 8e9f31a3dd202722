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

#include <atomic>
#include <cctype>
#include <cerrno>
#include <stdexcept>

#include "backends/api/backend.h"
#include "backends/common/child_process.h"
#include "backends/common/file_error.h"

namespace talvorin::backends {

namespace {

constexpr const char* kProgram = "wkhtmltopdf";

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

class Wkhtmltopdf final : public HtmlCommandRenderer {
 public:
  Wkhtmltopdf() {
    if (!child::find_in_path(kProgram)) throw std::runtime_error("wkhtmltopdf not found in PATH");
  }

  void render_text(std::string_view html, const std::string& output_path) override {
    const auto program = child::find_in_path(kProgram);
    if (!program) throw std::runtime_error("wkhtmltopdf not found in PATH");
    const int out = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) throw file_error(errno, output_path);
    child::RunResult result;
    try {
      result = child::run({*program, "--quiet", "--enable-local-file-access", "--proxy", "http://127.0.0.1:0", "-", "-"},
                          html, std::chrono::milliseconds(time_limit_ms_.load()), out);
    } catch (...) {
      ::close(out);
      throw;
    }
    ::close(out);
    if (result.timed_out)
      throw std::runtime_error("wkhtmltopdf did not finish within " + std::to_string(time_limit_ms_ / 1000) + " s");
    if (result.exit_status != 0) {
      std::string why = last_line(result.err);
      if (why.empty()) why = "exit status " + std::to_string(result.exit_status);
      throw std::runtime_error("wkhtmltopdf failed: " + why);
    }
  }

  void set_time_limit(std::chrono::milliseconds limit) override { time_limit_ms_ = limit.count(); }

 private:
  std::atomic<long long> time_limit_ms_{120000};
};

}  // namespace

}  // namespace talvorin::backends

TALVORIN_BACKEND(talvorin::backends::HtmlCommandRenderer, new talvorin::backends::Wkhtmltopdf())
