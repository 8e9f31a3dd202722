#include "backends/workbook-reader/xlsx_parts.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "backends/common/package_xml.h"

namespace talvorin::backends::workbook {

namespace {

// Elements are found by local name: transitional and strict XLSX name the same
// elements in different namespaces.
std::string_view name_of(const xmlNode* node) { return xml::local_name(node); }

std::optional<std::string> attribute_named(const xmlNode* node, std::string_view name) {
  return xml::attribute(node, "", name);
}

// r:id, in either flavour's relationship namespace.
std::optional<std::string> relationship_id(const xmlNode* node) {
  for (std::string_view ns : {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                              "http://purl.oclc.org/ooxml/officeDocument/relationships"})
    if (auto id = xml::attribute(node, ns, "id")) return id;
  return std::nullopt;
}

// Every element below node (at any depth) of that local name, in document order.
template <class Take>
void each_element(const xmlNode* node, std::string_view name, Take take) {
  for (const xmlNode* child = node->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (name_of(child) == name) take(child);
    else each_element(child, name, take);
  }
}

// A relationship's target as a part name: relative to the source part's folder,
// or from the package root when it starts with "/".
std::string resolve(std::string_view source_part, std::string_view target) {
  std::string joined;
  if (!target.empty() && target[0] == '/') {
    joined = std::string(target.substr(1));
  } else {
    const std::size_t slash = source_part.rfind('/');
    joined = (slash == std::string_view::npos ? std::string() : std::string(source_part.substr(0, slash + 1))) +
             std::string(target);
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    const std::string part = joined.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

struct Relationship {
  std::string type;    // the last segment of its type, "worksheet"
  std::string target;  // a part name
};

// The relationships of a part, by id; none when it has no relationships part.
std::map<std::string, Relationship> relationships_of(zip::Package& package, std::string_view part) {
  const std::size_t slash = part.rfind('/');
  const std::string folder = slash == std::string_view::npos ? "" : std::string(part.substr(0, slash + 1));
  const std::string name = std::string(part.substr(slash == std::string_view::npos ? 0 : slash + 1));
  const std::string rels = folder + "_rels/" + name + ".rels";
  std::map<std::string, Relationship> out;
  if (!package.contains(rels)) return out;
  const xml::Document doc = xml::parse_part(package, rels);
  each_element(xmlDocGetRootElement(doc.get()), "Relationship", [&](const xmlNode* node) {
    const auto id = attribute_named(node, "Id");
    const auto type = attribute_named(node, "Type");
    const auto target = attribute_named(node, "Target");
    if (!id || !type || !target || attribute_named(node, "TargetMode").value_or("") == "External") return;
    const std::size_t last = type->rfind('/');
    out[*id] = {type->substr(last == std::string::npos ? 0 : last + 1), resolve(part, *target)};
  });
  return out;
}

std::string part_of_type(const std::map<std::string, Relationship>& rels, std::string_view type) {
  for (const auto& [id, rel] : rels)
    if (rel.type == type) return rel.target;
  return {};
}

}  // namespace

WorkbookParts workbook_parts(zip::Package& package) {
  std::string workbook = part_of_type(relationships_of(package, ""), "officeDocument");
  if (workbook.empty()) workbook = "xl/workbook.xml";
  if (!package.contains(workbook)) throw std::runtime_error("not an XLSX workbook: it has no workbook part");

  const auto rels = relationships_of(package, workbook);
  WorkbookParts parts;
  parts.shared_strings = part_of_type(rels, "sharedStrings");
  parts.styles = part_of_type(rels, "styles");

  const xml::Document doc = xml::parse_part(package, workbook);
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  each_element(root, "workbookPr", [&](const xmlNode* node) {
    const std::string flag = attribute_named(node, "date1904").value_or("");
    if (flag == "1" || flag == "true") parts.dates = DateSystem::Since1904;
  });
  each_element(root, "sheet", [&](const xmlNode* node) {
    const auto id = relationship_id(node);
    const auto rel = id ? rels.find(*id) : rels.end();
    if (rel == rels.end() || rel->second.type != "worksheet") return;  // chart and dialog sheets hold no cells
    parts.sheets.push_back({attribute_named(node, "name").value_or(""), rel->second.target});
  });
  return parts;
}

std::vector<NumberFormat> cell_formats(zip::Package& package, const std::string& styles_part) {
  std::vector<NumberFormat> formats;
  if (styles_part.empty() || !package.contains(styles_part)) return formats;
  const xml::Document doc = xml::parse_part(package, styles_part);
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  std::map<unsigned, std::string> codes;
  each_element(root, "numFmt", [&](const xmlNode* node) {
    const auto id = attribute_named(node, "numFmtId");
    if (id) codes[static_cast<unsigned>(std::strtoul(id->c_str(), nullptr, 10))] = attribute_named(node, "formatCode").value_or("");
  });
  each_element(root, "cellXfs", [&](const xmlNode* xfs) {
    for (const xmlNode* xf = xfs->children; xf; xf = xf->next) {
      if (xf->type != XML_ELEMENT_NODE || name_of(xf) != "xf") continue;
      const auto id = static_cast<unsigned>(std::strtoul(attribute_named(xf, "numFmtId").value_or("0").c_str(), nullptr, 10));
      const auto code = codes.find(id);
      formats.push_back(code != codes.end() ? format_of_code(code->second) : builtin_format(id));
    }
  });
  return formats;
}

}  // namespace talvorin::backends::workbook
