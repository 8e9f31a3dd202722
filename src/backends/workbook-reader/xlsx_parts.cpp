/*
 * Finds a workbook's parts by following relationships from the package root to the workbook part,
 * and from there to its worksheets, shared strings and styles. The workbook's own XML then gives
 * the sheet order, the names and the date system, joined to the parts by relationship id. Number
 * formats are a separate step, which takes the styles path found by the first and returns a list
 * that a cell's style number indexes.
 */
#include "backends/workbook-reader/xlsx_parts.h"

#include <charconv>
#include <map>
#include <optional>
#include <string_view>

#include "backends/common/package_parts.h"
#include "backends/common/package_xml.h"

namespace talvorin::backends::workbook {

namespace {

// Elements are found by local name: transitional and strict XLSX name the same
// elements in different namespaces.
std::optional<std::string> attribute_named(const xmlNode* node, std::string_view name) {
  return xml::attribute(node, "", name);
}

// r:id, in either flavour's relationship namespace.
std::optional<std::string> relationship_id(const xmlNode* node) {
  for (std::string_view base : zip::kRelationshipTypeBases) {
    base.remove_suffix(1);  // the namespace is the base without its final "/"
    if (auto id = xml::attribute(node, base, "id")) return id;
  }
  return std::nullopt;
}

// Every element below node (at any depth) of that local name, in document order.
template <class Take>
void each_element(const xmlNode* node, std::string_view name, Take take) {
  for (const xmlNode* child = node->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    // A match is not searched further, so an element of the same name nested inside it is not
    // taken.
    if (xml::local_name(child) == name) take(child);
    else each_element(child, name, take);
  }
}

// Missing text, or text that does not start with a digit, gives 0, because std::from_chars leaves
// value untouched when it fails; "14x" gives 14.
unsigned number_of(const std::optional<std::string>& text) {
  unsigned value = 0;
  if (text) std::from_chars(text->data(), text->data() + text->size(), value);
  return value;
}

}  // namespace

WorkbookParts workbook_parts(zip::Package& package) {
  const std::optional<std::string> workbook = zip::related_part(package, "", "officeDocument");
  if (!workbook || !package.contains(*workbook))
    throw package.error("Not an XLSX workbook: the package names no workbook part");

  WorkbookParts parts;
  std::map<std::string, std::string> worksheets;  // relationship id -> part
  for (auto& relationship : zip::relationships(package, *workbook)) {
    if (relationship.type_name == "worksheet") worksheets[relationship.id] = relationship.part;
    else if (relationship.type_name == "sharedStrings" && parts.shared_strings.empty()) parts.shared_strings = relationship.part;
    else if (relationship.type_name == "styles" && parts.styles.empty()) parts.styles = relationship.part;
  }

  const xml::Document doc = xml::parse_part(package, *workbook);
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  each_element(root, "workbookPr", [&](const xmlNode* node) {
    // An XML boolean may be written "1" or "true"; without the attribute the 1900 system stays.
    const std::string flag = attribute_named(node, "date1904").value_or("");
    if (flag == "1" || flag == "true") parts.dates = DateSystem::Since1904;
  });
  each_element(root, "sheet", [&](const xmlNode* node) {
    // Chart and dialog sheets hold no cells: only worksheets are listed.
    const auto id = relationship_id(node);
    const auto part = id ? worksheets.find(*id) : worksheets.end();
    if (part != worksheets.end()) parts.sheets.push_back({attribute_named(node, "name").value_or(""), part->second});
  });
  return parts;
}

std::vector<NumberFormat> cell_formats(zip::Package& package, const std::string& styles_part) {
  std::vector<NumberFormat> formats;
  if (styles_part.empty() || !package.contains(styles_part)) return formats;
  const xml::Document doc = xml::parse_part(package, styles_part);
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  // Custom codes are gathered before the cell formats, which refer to them by id; an id not found
  // here is taken as a built-in one.
  std::map<unsigned, std::string> codes;
  each_element(root, "numFmt", [&](const xmlNode* node) {
    codes[number_of(attribute_named(node, "numFmtId"))] = attribute_named(node, "formatCode").value_or("");
  });
  // A cell's style number is a position in this list, so the third xf is style 2. Only the
  // children of cellXfs count: the xf elements of cellStyleXfs would shift each later position.
  each_element(root, "cellXfs", [&](const xmlNode* xfs) {
    for (const xmlNode* xf = xfs->children; xf; xf = xf->next) {
      // Whitespace between elements is a node too and must not take up a position.
      if (xf->type != XML_ELEMENT_NODE || xml::local_name(xf) != "xf") continue;
      const unsigned id = number_of(attribute_named(xf, "numFmtId"));
      const auto code = codes.find(id);
      formats.push_back(code != codes.end() ? format_of_code(code->second) : builtin_format(id));
    }
  });
  return formats;
}

}  // namespace talvorin::backends::workbook
