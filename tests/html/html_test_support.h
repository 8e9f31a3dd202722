// What the HTML and Markdown tests share: page pixels, processes of a marked
// program run, and recording stand-ins for the renderers.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <memory>

#include "backends/api/html_command_renderer.h"
#include "backends/api/html_renderer.h"
#include "backends/api/pdf_layout.h"
#include "converter/pdf_converter.h"
#include "support/test_support.h"

namespace talvorin::test {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool near(Rgb o, int tolerance = 40) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
  }
};

// One page of a PDF as pixels (pdftoppm).
class PagePixels {
 public:
  PagePixels(const std::string& pdf, int page = 1, int dpi = 40);
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const;
  // How many pixels are near the colour.
  int count(Rgb colour, int tolerance = 40) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<unsigned char> rgb_;
};

// A program started without waiting for it; killed at destruction if still running.
class Started {
 public:
  Started(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env);
  ~Started();
  pid_t pid() const { return pid_; }
  // Waits for the end; the exit status, or -1 after a signal.
  int wait();

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
};

// Processes whose environment holds NAME=value (children inherit it), other than
// this test: what a marked run of the CLI left running. Each as "pid comm".
std::vector<std::string> processes_marked(const std::string& name, const std::string& value);
// The command name (comm) of a process.
std::string process_name(pid_t pid);
// Child processes of a process.
std::vector<pid_t> children_of(pid_t parent);

// A unique text for marking runs.
std::string unique_mark();

// Records every call and forwards it to `real`, or fails with `failure` when set.
class RecordingRenderer : public backends::HtmlRenderer {
 public:
  struct Call {
    std::string kind;  // "file" or "text"
    std::string input;  // the path, or the text
    backends::HtmlRenderOptions options;
  };
  explicit RecordingRenderer(backends::HtmlRenderer* real, std::optional<std::string> failure = std::nullopt)
      : real_(real), failure_(std::move(failure)) {}

  void render_file(const std::string& path, const std::string& output, const backends::HtmlRenderOptions& o) override;
  void render_text(std::string_view html, const std::string& output, const backends::HtmlRenderOptions& o) override;
  void set_deadlines(std::chrono::milliseconds, std::chrono::milliseconds) override {}

  std::vector<Call> calls;

 private:
  backends::HtmlRenderer* real_;
  std::optional<std::string> failure_;
};

class FailingCommandRenderer : public backends::HtmlCommandRenderer {
 public:
  void render_text(std::string_view, const std::string&) override { ++calls; throw std::runtime_error("wkhtmltopdf broke"); }
  int calls = 0;
};

// A layout whose documents cannot be made.
class BrokenLayout : public backends::PdfLayout {
 public:
  std::unique_ptr<backends::FlowDocument> create_document(const std::string&, PageSize,
                                                          std::optional<Margins>) override {
    throw std::runtime_error("layout broke");
  }
  void write_image_page(const std::string&, PageSize, Rect, const ImageData&) override {
    throw std::runtime_error("layout broke");
  }
};

// Converters that render HTML, tried with a chosen set of back-ends.
class RenderingConverterTest : public ::testing::Test {
 protected:
  void use(const std::vector<std::string>& names) {
    registry = registry_with(names);
    converter = std::make_unique<PDFConverter>(registry);
  }
  // Puts a recording stand-in in the renderer's place (forwarding to the real one).
  RecordingRenderer& record_renderer(std::optional<std::string> failure = std::nullopt);
  std::string convert(const std::string& input) { return converter->convert_to_pdf(input, out.path()); }
  // The conversion's failure message, or "(no failure)".
  std::string failure_of(const std::string& input);

  std::shared_ptr<BackendRegistry> registry;
  std::unique_ptr<PDFConverter> converter;
  std::unique_ptr<RecordingRenderer> recorder;
  BrokenLayout broken_layout;
  TempDir in, out;
};

}  // namespace talvorin::test
