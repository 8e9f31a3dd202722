/*
 * Reads the styles part once, in the constructor, into a map from paragraph style id to shown
 * name, with the default style's name kept apart. Lookups afterwards only read that map and fall
 * back to the default. Without a styles part a small built-in table takes its place.
 */
#include "backends/docx-reader/style_names.h"

#include "backends/common/package_xml.h"
#include "backends/docx-reader/wordml.h"

namespace talvorin::backends::docx {

namespace {

constexpr std::uint64_t kStylesBytes = std::uint64_t{64} << 20;

bool is_word_element(const xmlNode* node, std::string_view name) {
  for (std::string_view ns : kWordNamespaces)
    if (xml::is_element(node, ns, name)) return true;
  return false;
}

// A w:val or other attribute in the element's own (Word) namespace.
std::optional<std::string> word_attribute(const xmlNode* node, std::string_view name) {
  // Looks in the element's own namespace, so transitional and strict parts both work; an element
  // without a namespace yields nothing.
  return node->ns ? xml::attribute(node, reinterpret_cast<const char*>(node->ns->href), name) : std::nullopt;
}

bool on(const std::optional<std::string>& value) { return value == "1" || value == "true" || value == "on"; }

}  // namespace

std::string shown_style_name(std::string_view stored) {
  static constexpr std::string_view kLowerCaseBuiltIns[] = {"caption", "footer", "header", "heading "};
  for (std::string_view name : kLowerCaseBuiltIns) {
    // The entry ending in a space stands for a family and needs exactly one digit from 1 to 9
    // after it: "heading 3" becomes "Heading 3", while "heading 10" is returned unchanged.
    const bool heading = name.back() == ' ';
    const bool match = heading ? stored.size() == name.size() + 1 && stored.substr(0, name.size()) == name &&
                                     stored.back() >= '1' && stored.back() <= '9'
                               : stored == name;
    if (match) {
      std::string shown(stored);
      shown[0] = static_cast<char>(shown[0] - 'a' + 'A');
      return shown;
    }
  }
  return std::string(stored);
}

StyleNames::StyleNames(zip::Package& package, const std::optional<std::string>& styles_part) {
  if (!styles_part || !package.contains(*styles_part)) {
    // Without styles, the ids of Word's own title and heading styles still say what
    // they are, as in Word's default template.
    names_.emplace("Title", "Title");
    for (char level = '1'; level <= '9'; ++level)
      names_.emplace(std::string("Heading") + level, std::string("Heading ") + level);
    return;
  }
  const xml::Document doc = xml::parse_part(package, *styles_part, kStylesBytes);
  bool default_found = false;
  for (const xmlNode* style = xmlDocGetRootElement(doc.get())->children; style; style = style->next) {
    if (!is_word_element(style, "style")) continue;
    const auto type = word_attribute(style, "type");
    const auto id = word_attribute(style, "styleId");
    // A style without a type counts as a paragraph style; one without an id could not be referred
    // to.
    if ((type && *type != "paragraph") || !id) continue;
    std::string name = *id;  // a style without a name goes by its id
    for (const xmlNode* child = style->children; child; child = child->next)
      if (is_word_element(child, "name"))
        if (const auto value = word_attribute(child, "val")) name = shown_style_name(*value);
    // The first style marked as default wins. The name is copied here because the emplace below
    // moves it away.
    if (!default_found && on(word_attribute(style, "default"))) {
      default_name_ = name;
      default_found = true;
    }
    // emplace keeps the existing entry, so the first of two styles with the same id counts.
    names_.emplace(*id, std::move(name));
  }
}

const std::string& StyleNames::of(std::string_view style_id) const {
  // The map's transparent comparison finds a string_view without building a string. The returned
  // reference lives as long as this object.
  const auto found = names_.find(style_id);
  return found == names_.end() ? default_name_ : found->second;
}

}  // namespace talvorin::backends::docx
