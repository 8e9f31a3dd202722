/*
 * Turns relationships and content types into part names by reading the package's own index parts.
 * related_part takes the first match from relationships, which parses the .rels part beside the
 * source part and passes targets not marked External through resolve_target. The resulting names
 * have no leading slash, the form in which Package looks parts up. ContentTypes parses its part
 * once, in the constructor, and answers later questions from the two lists filled there.
 */
#include "backends/common/package_parts.h"

#include <algorithm>

#include "backends/common/package_xml.h"

namespace talvorin::backends::zip {

namespace {

// The small parts that describe a package.
constexpr std::uint64_t kDescriptionBytes = std::uint64_t{16} << 20;

// Ignores case for A to Z only; other bytes must match exactly. With both end iterators given,
// std::equal finds names of different length unequal instead of reading past the shorter one.
bool same_letters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
  });
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%20" becomes a blank: 2 * 16 + 0 = 32. A '%' without two hex digits behind it is copied as it
// stands. Decoded characters are not decoded again: "%2541" gives "%41".
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Keeps the trailing slash, so that a name can be appended directly; empty for a part at the root.
std::string_view folder_of(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
}

// "word/document.xml" gives "word/_rels/document.xml.rels"; the empty source part gives
// "_rels/.rels".
std::string relationships_part(std::string_view source_part) {
  const std::string_view folder = folder_of(source_part);
  return std::string(folder) + "_rels/" + std::string(source_part.substr(folder.size())) + ".rels";
}

std::string without_leading_slash(std::string_view name) {
  return std::string(!name.empty() && name.front() == '/' ? name.substr(1) : name);
}

}  // namespace

std::optional<std::string> resolve_target(std::string_view source_part, std::string_view target) {
  // The fragment goes first, so that a ':' behind the '#' is not taken for the end of a scheme. A
  // target that is only a fragment becomes empty and ends in nullopt.
  target = target.substr(0, target.find('#'));
  const std::size_t colon = target.find(':');
  if (colon != std::string_view::npos && colon < target.find('/')) return std::nullopt;  // a URI with a scheme
  std::string path = percent_decoded(target);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty()) return std::nullopt;
  if (path.front() != '/') path = std::string(folder_of(source_part)) + path;

  std::vector<std::string> segments;
  std::size_t start = 0;
  // From "word/document.xml", the target "../media/a.png" arrives as "word/../media/a.png": "word"
  // is pushed, ".." pops it, and "media/a.png" remains. Dropping empty segments also removes a
  // leading slash. The last segment sets start to size + 1, which ends the loop.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(start, end - start);
    if (segment == "..") {
      if (segments.empty()) return std::nullopt;  // above the package's root
      segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  if (segments.empty()) return std::nullopt;
  std::string part;
  for (const std::string& segment : segments) part += (part.empty() ? "" : "/") + segment;
  return part;
}

std::vector<Relationship> relationships(Package& package, std::string_view source_part) {
  std::vector<Relationship> out;
  const std::string rels = relationships_part(source_part);
  if (!package.contains(rels)) return out;
  const xml::Document doc = xml::parse_part(package, rels, kDescriptionBytes);
  // parse_part throws unless the part is well-formed, so there is a root element. Its children
  // include white-space text nodes, which is_element turns away.
  for (const xmlNode* node = xmlDocGetRootElement(doc.get())->children; node; node = node->next) {
    if (!xml::is_element(node, kRelationshipsNs, "Relationship") ||
        xml::attribute(node, "", "TargetMode") == "External")
      continue;
    const auto target = xml::attribute(node, "", "Target");
    auto part = target ? resolve_target(source_part, *target) : std::nullopt;
    if (!part) continue;
    const std::string type = xml::attribute(node, "", "Type").value_or("");
    // Stays empty for a type under another base; the relationship is kept all the same.
    std::string type_name;
    for (std::string_view base : kRelationshipTypeBases)
      if (type.size() > base.size() && type.compare(0, base.size(), base) == 0) type_name = type.substr(base.size());
    out.push_back({xml::attribute(node, "", "Id").value_or(""), std::move(type_name), std::move(*part)});
  }
  return out;
}

// Reads and parses the relationships part anew on each call, and those bytes count again towards
// the package's inflation limit. For several types, call relationships once.
std::optional<std::string> related_part(Package& package, std::string_view source_part, std::string_view type_name) {
  for (auto& relationship : relationships(package, source_part))
    if (relationship.type_name == type_name) return std::move(relationship.part);
  return std::nullopt;
}

ContentTypes::ContentTypes(zip::Package& package) {
  constexpr std::string_view kPart = "[Content_Types].xml";
  if (!package.contains(kPart)) return;
  const xml::Document doc = xml::parse_part(package, kPart, kDescriptionBytes);
  for (const xmlNode* node = xmlDocGetRootElement(doc.get())->children; node; node = node->next) {
    const auto type = xml::attribute(node, "", "ContentType");
    if (!type) continue;
    if (xml::is_element(node, kContentTypesNs, "Override")) {
      if (const auto name = xml::attribute(node, "", "PartName"))
        overrides_.emplace_back(without_leading_slash(*name), *type);
    } else if (xml::is_element(node, kContentTypesNs, "Default")) {
      if (const auto extension = xml::attribute(node, "", "Extension")) defaults_.emplace_back(*extension, *type);
    }
  }
}

// The first matching entry wins in either list. An extension must lie in the last segment: "a.b/c"
// has none, because a slash follows its last dot.
std::string ContentTypes::of(std::string_view part) const {
  for (const auto& [name, type] : overrides_)
    if (same_letters(name, part)) return type;
  const std::size_t dot = part.rfind('.');
  if (dot != std::string_view::npos && part.find('/', dot) == std::string_view::npos)
    for (const auto& [extension, type] : defaults_)
      if (same_letters(extension, part.substr(dot + 1))) return type;
  return {};
}

// Follows the order of the overrides, not that of types, and compares types exactly, case
// included. A part typed only by an extension default is not found.
std::optional<std::string> ContentTypes::first_part_of(const std::vector<std::string_view>& types) const {
  for (const auto& [name, type] : overrides_)
    if (std::find(types.begin(), types.end(), type) != types.end()) return name;
  return std::nullopt;
}

}  // namespace talvorin::backends::zip
