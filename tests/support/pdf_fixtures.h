// Small PDFs written by hand for the tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/geometry.h"

namespace talvorin::test {

struct FixturePage {
  PageSize size{595, 842};
  int rotation = 0;
  std::string text;  // drawn in Helvetica, so pdftotext finds it
};

// A valid PDF with the given pages and document information ("/Title" -> "x");
// catalog_extra goes into the catalog dictionary as it is ("/PageMode /UseOutlines").
std::string make_pdf(const std::vector<FixturePage>& pages,
                     const std::map<std::string, std::string>& info = {},
                     const std::string& catalog_extra = {});

}  // namespace talvorin::test
