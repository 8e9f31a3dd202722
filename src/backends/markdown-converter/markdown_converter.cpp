// markdown-converter: cmark-gfm with its table, strikethrough and autolink
// extensions and footnotes, plus our own additions for the rest of Markdown Extra:
// definition lists, abbreviations, attribute lists (on blocks and inline elements)
// and Markdown inside HTML elements marked markdown="1". Fenced code blocks carry
// "language-..." classes and nothing more (no highlighting style sheet). Raw HTML
// passes through: no tag filter.
#include "backends/api/markdown_converter.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "backends/api/backend.h"
#include "backends/markdown-converter/additions.h"

namespace talvorin::backends {

namespace {

using namespace markdown;

constexpr int kOptions = CMARK_OPT_UNSAFE | CMARK_OPT_FOOTNOTES;
constexpr const char* kExtensions[] = {"table", "strikethrough", "autolink"};
// HTML elements marked for Markdown nest; deeper ones keep their content as written.
constexpr int kMaxMarkdownDepth = 32;

class CmarkConverter final : public MarkdownConverter {
 public:
  CmarkConverter() {
    cmark_gfm_core_extensions_ensure_registered();
    for (const char* name : kExtensions)
      if (!cmark_find_syntax_extension(name)) throw std::runtime_error(std::string("cmark-gfm lacks its ") + name + " extension");
  }

  std::string to_html(std::string_view markdown) override { return convert(markdown, {}, 0); }

 private:
  // inherited: abbreviations defined around an HTML block apply inside it too.
  std::string convert(std::string_view markdown, const Abbreviations& inherited, int depth) {
    Placeholders placeholders;
    Abbreviations abbreviations = inherited;
    std::string source = take_abbreviations(markdown, abbreviations);
    ConvertMarkdown inner_markdown;
    if (depth < kMaxMarkdownDepth)
      inner_markdown = [&](std::string_view inner) { return convert(inner, abbreviations, depth + 1); };
    source = take_markdown_blocks(source, placeholders, inner_markdown);
    ReferenceAttributes references;
    source = take_reference_attributes(source, "talvorinref" + placeholders.token() + "n", references);

    std::unique_ptr<cmark_parser, decltype(&cmark_parser_free)> parser(cmark_parser_new(kOptions), cmark_parser_free);
    for (const char* name : kExtensions) cmark_parser_attach_syntax_extension(parser.get(), cmark_find_syntax_extension(name));
    cmark_parser_feed(parser.get(), source.data(), source.size());
    std::unique_ptr<cmark_node, decltype(&cmark_node_free)> document(cmark_parser_finish(parser.get()), cmark_node_free);
    if (!document) throw std::runtime_error("cmark-gfm could not parse the Markdown");

    std::unique_ptr<cmark_node, decltype(&cmark_node_free)> bin(cmark_node_new(CMARK_NODE_CUSTOM_BLOCK), cmark_node_free);
    add_attribute_lists(document.get(), bin.get(), references, placeholders);
    add_definition_lists(document.get(), bin.get());
    add_abbreviations(document.get(), abbreviations);

    char* rendered = cmark_render_html(document.get(), kOptions, cmark_parser_get_syntax_extensions(parser.get()));
    std::string html = rendered ? rendered : "";
    std::free(rendered);
    return placeholders.fill(html);
  }
};

}  // namespace

}  // namespace talvorin::backends

TALVORIN_BACKEND(talvorin::backends::MarkdownConverter, new talvorin::backends::CmarkConverter())
