/*
 * Fills both tables while static objects are initialised, turning back-end names into package
 * names. Another source file's static initialisers must not read them, as they may still be empty
 * then.
 */
#include "library_installer/library_tables.h"

#include "converter/messages.h"

namespace talvorin::library_installer {

namespace {

std::vector<std::string> packages_of(const std::vector<std::string>& backends) {
  std::vector<std::string> out;
  for (const auto& b : backends) out.push_back(messages::package_name(b));
  return out;
}

}  // namespace

const std::vector<std::string> ALL_LIBRARIES =
    packages_of({"docx-reader", "workbook-reader", "table-reader", "xml-parser", "heif-codec", "pdf-layout",
                 "pdf-rasterizer", "pdf-pages", "process-info"});

// Pairs keep the written order, and a reader scans the rows; several extensions may share one
// package, as .txt, .rtf and .json do.
const std::vector<std::pair<std::string, std::vector<std::string>>> LIBRARY_REQUIREMENTS = {
    {".docx", packages_of({"docx-reader"})},    {".xlsx", packages_of({"workbook-reader"})},
    {".xls", packages_of({"workbook-reader"})}, {".csv", packages_of({"table-reader"})},
    {".xml", packages_of({"xml-parser"})},      {".heic", packages_of({"heif-codec"})},
    {".txt", packages_of({"pdf-layout"})},      {".rtf", packages_of({"pdf-layout"})},
    {".json", packages_of({"pdf-layout"})},
};

}  // namespace talvorin::library_installer
