// The engine alone: convert_to_pdf over every file of a folder, nothing around it.
// bench/batch.sh holds the CLI's batch run over the same files against this.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/pdf_converter.h"

namespace {

void BM_EngineAlone(benchmark::State& state) {
  const char* inputs_dir = std::getenv("TALVORIN_BENCH_INPUTS");
  const char* output_dir = std::getenv("TALVORIN_BENCH_OUTPUT");
  if (!inputs_dir || !output_dir) {
    state.SkipWithError("set TALVORIN_BENCH_INPUTS and TALVORIN_BENCH_OUTPUT");
    return;
  }
  std::vector<std::string> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(inputs_dir)) inputs.push_back(entry.path().string());
  std::sort(inputs.begin(), inputs.end());

  talvorin::PDFConverter converter;
  converter.settings.set("overwrite", true);  // as the CLI runs in the script
  for (auto _ : state)
    for (const auto& input : inputs) benchmark::DoNotOptimize(converter.convert_to_pdf(input, output_dir));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * inputs.size()));
}
BENCHMARK(BM_EngineAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
