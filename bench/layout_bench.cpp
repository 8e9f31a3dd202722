// The flowing layout alone on the text of bench/text.sh (the licence texts of a
// Debian system, joined three times): the layout's own PDF writer against Cairo's,
// without process start-up or the metadata stamp. CPU time counts every thread.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "backends/api/pdf_layout.h"
#include "converter/backend_registry.h"
#include "converter/text_reading.h"

namespace {

namespace fs = std::filesystem;

std::string licence_texts() {
  std::string one;
  for (const auto& entry : fs::directory_iterator("/usr/share/common-licenses"))
    if (entry.is_regular_file()) one += talvorin::read_text_file(entry.path().string());
  return one + one + one;
}

void BM_TextDocument(benchmark::State& state, const char* writer) {
  if (*writer)
    setenv("TALVORIN_LAYOUT_WRITER", writer, 1);
  else
    unsetenv("TALVORIN_LAYOUT_WRITER");
  talvorin::BackendRegistry registry;
  auto* layout = registry.get<talvorin::backends::PdfLayout>();
  if (!layout) {
    state.SkipWithError("the pdf-layout module is not available");
    return;
  }
  const std::string text = licence_texts();
  const std::string output = (fs::temp_directory_path() / "talvorin-layout-bench.pdf").string();
  for (auto _ : state) {
    auto document = layout->create_document(output, talvorin::PageSize{595.2756, 841.8898}, std::nullopt);
    talvorin::add_paragraphs_from_lines(*document, text);
    document->build({});
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  fs::remove(output);
}
BENCHMARK_CAPTURE(BM_TextDocument, own_writer, "")->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_TextDocument, cairo, "cairo")->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
