// Writes a DOCX zip bomb for bench/docx.sh: a sound package whose document part
// inflates to a gigabyte of one kind of content.
//   make_docx_bomb zeros|markup|paragraphs|text OUTPUT
#include <cstdio>
#include <cstring>
#include <string>

#include "docx/docx_packages.h"

int main(int argc, char** argv) {
  using namespace talvorin::test;
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_docx_bomb zeros|markup|paragraphs|text OUTPUT\n");
    return 2;
  }
  const std::string kind = argv[1];
  std::string document = document_xml("");
  const std::string head = document.substr(0, document.find("<w:sectPr/>"));
  std::string unit;
  if (kind == "zeros") unit = std::string(1, '\0');
  if (kind == "markup") unit = "<w:proofErr w:type=\"spellStart\"/>";
  if (kind == "paragraphs") unit = "<w:p/>";
  if (kind == "text") unit = "<w:p><w:r><w:t>" + std::string(1000, 'a') + "</w:t></w:r></w:p>";
  if (unit.empty()) return 2;
  auto parts = docx_parts("");
  parts.erase(parts.begin() + 3);  // the document part comes repeated
  write_zip(argv[2], parts, {{"word/document.xml", kind == "zeros" ? "" : head, unit, (std::uint64_t{1} << 30) / unit.size(), ""}});
  return 0;
}
