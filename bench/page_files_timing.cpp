// One split or one combine as a run makes it, for bench/split_combine.sh to time as a
// whole process beside qpdf; "start" only starts, so its time can be taken out (the
// app and the CLI have started long before a run splits or combines):
//   page_files_timing split PDF FOLDER
//   page_files_timing combine FOLDER PDF...
//   page_files_timing start
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "batch/page_files.h"
#include "converter/output_naming.h"
#include "converter/pdf_converter.h"

int main(int argc, char** argv) {
  using namespace talvorin;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const bool start = args.size() == 1 && args[0] == "start";
  if (!start && (args.size() < 3 || (args[0] != "split" && args[0] != "combine"))) {
    std::fprintf(stderr, "usage: page_files_timing split PDF FOLDER | combine FOLDER PDF... | start\n");
    return 2;
  }
  try {
    const PDFConverter converter;
    if (start) return 0;
    auto run = std::make_shared<RunOutputs>();
    if (args[0] == "split")
      std::printf("%zu\n", batch::split_pdf_pages(converter, args[1], args[2], run).size());
    else
      std::printf("%s\n", batch::combine_pdfs(converter, {args.begin() + 2, args.end()}, args[1], run).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
