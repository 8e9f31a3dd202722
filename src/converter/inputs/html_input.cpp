// HTML (.html, .htm, .mht) and Markdown (.md, .markdown) inputs.
//
// HTML: Chromium renders the file itself, then its text with the same base folder,
// then its text bare; then wkhtmltopdf; then the text stripped of tags is set line by
// line. Earlier failures are silent: only the last route's failure is reported.
// Markdown: HTML from the Markdown converter (or a minimal conversion of headings
// and line breaks) rendered by Chromium against the file's folder, so that its
// relative images show; without Chromium the lines are set as they are.
// The renderer loads local files only from the input's folder and below.
#include <filesystem>
#include <optional>

#include "backends/api/html_command_renderer.h"
#include "backends/api/html_renderer.h"
#include "backends/api/markdown_converter.h"
#include "backends/api/pdf_layout.h"
#include "common/strings.h"
#include "converter/conversion_error.h"
#include "converter/messages.h"
#include "converter/pdf_converter.h"
#include "converter/text_reading.h"

namespace talvorin {

namespace {

namespace fs = std::filesystem;

std::string no_html_route_message(const BackendRegistry& backends) {
  return messages::package_name("html-renderer") + ", " + messages::package_name("html-command-renderer") + ", or " +
         messages::package_name("pdf-layout") + " is required for HTML conversion." +
         messages::missing_renderer_tail(backends, {"html-renderer"});
}

std::string no_markdown_route_message(const BackendRegistry& backends) {
  return messages::package_name("html-renderer") + " or " + messages::package_name("pdf-layout") +
         " is required for Markdown conversion." +
         messages::missing_renderer_tail(backends, {"html-renderer", "markdown-converter"});
}

std::string folder_of(const std::string& input_path) { return fs::absolute(input_path).parent_path().string(); }

// Every "<...>" with something between the brackets goes, in one pass; what lies
// between tags stays, style and script contents included.
std::string strip_tags(std::string_view html) {
  std::string text;
  text.reserve(html.size());
  std::size_t i = 0;
  while (i < html.size()) {
    const std::size_t open = html.find('<', i);
    if (open == std::string_view::npos) break;
    const std::size_t close = html.find('>', open + 1);
    if (close == std::string_view::npos) break;
    text.append(html, i, open - i);
    if (close == open + 1) {
      text += '<';  // "<>" is not a tag
      i = open + 1;
    } else {
      i = close + 1;
    }
  }
  text.append(html, i, std::string_view::npos);
  return text;
}

// Headings "# ", "## " and "### " and line breaks; everything else is taken as HTML.
std::string minimal_markdown_html(std::string_view markdown) {
  std::string body;
  body.reserve(markdown.size() + markdown.size() / 8);
  std::size_t start = 0;
  while (start < markdown.size()) {
    std::size_t end = markdown.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = markdown.size();
    std::string_view line = markdown.substr(start, end - start);
    std::size_t next = end;
    if (next < markdown.size()) next += markdown.compare(next, 2, "\r\n") == 0 ? 2 : 1;
    const std::string_view line_break = markdown.substr(end, next - end);

    bool heading = false;
    for (const auto& [mark, tag] : {std::pair{"# ", "h1"}, {"## ", "h2"}, {"### ", "h3"}}) {
      const std::string_view m(mark);
      if (!heading && line.size() > m.size() && line.substr(0, m.size()) == m) {
        body += std::string("<") + tag + ">" + std::string(line.substr(m.size())) + "</" + tag + ">";
        heading = true;
      }
    }
    if (!heading) body += line;
    if (!line_break.empty()) body += "<br>" + std::string(line_break);
    start = next;
  }
  return "<html><body>" + body + "</body></html>";
}

}  // namespace

void PDFConverter::_convert_html_to_pdf(const std::string& input_path, const std::string& output_path) {
  const BackendRegistry& registry = backends();

  if (auto* renderer = registry.get<backends::HtmlRenderer>()) {
    const backends::HtmlRenderOptions beside_the_file{folder_of(input_path), true};
    try {
      renderer->render_file(input_path, output_path, beside_the_file);
      return;
    } catch (const std::exception&) {
    }
    std::optional<std::string> text;
    try {
      text = read_text_file(input_path);
      renderer->render_text(*text, output_path, beside_the_file);
      return;
    } catch (const std::exception&) {
    }
    if (text) {
      try {
        renderer->render_text(*text, output_path, {std::nullopt, false});
        return;
      } catch (const std::exception&) {
      }
    }
  }

  if (auto* command = registry.get<backends::HtmlCommandRenderer>()) {
    try {
      command->render_text(read_text_file(input_path), output_path);
      return;
    } catch (const std::exception&) {
    }
  }

  if (!registry.available("pdf-layout")) throw ConversionError(no_html_route_message(registry));
  try {
    std::string text = strip_tags(read_text_file(input_path));
    text = replace_all(text, "&nbsp;", " ");
    text = replace_all(text, "&amp;", "&");
    auto document = _create_flow_document(output_path, true);
    add_paragraphs_from_lines(*document, text);
    _build(*document);
  } catch (const std::exception& e) {
    throw ConversionError(std::string("Error converting HTML file: ") + e.what());
  }
}

void PDFConverter::_convert_markdown_to_pdf(const std::string& input_path, const std::string& output_path) {
  const BackendRegistry& registry = backends();

  if (auto* renderer = registry.get<backends::HtmlRenderer>()) {
    try {
      const std::string markdown = read_text_file(input_path);
      auto* converter = registry.get<backends::MarkdownConverter>();
      const std::string html = converter ? converter->to_html(markdown) : minimal_markdown_html(markdown);
      renderer->render_text(html, output_path, {folder_of(input_path), true});
    } catch (const std::exception& e) {
      throw ConversionError(std::string("Error converting Markdown: ") + e.what());
    }
    return;
  }

  if (!registry.available("pdf-layout")) throw ConversionError(no_markdown_route_message(registry));
  try {
    const std::string markdown = read_text_file(input_path);
    auto document = _create_flow_document(output_path, false);
    add_paragraphs_from_lines(*document, markdown);
    _build(*document);
  } catch (const std::exception& e) {
    throw ConversionError(std::string("Error converting Markdown file: ") + e.what());
  }
}

}  // namespace talvorin
