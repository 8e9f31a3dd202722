// What a run takes from the engine. convert_files fills it from a PDFConverter; tests
// put in conversions that fail or block on cue, and a shorter second for time limits
// (which the settings give in whole minutes).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "converter/output_naming.h"
#include "converter/pdf_converter.h"

namespace talvorin::batch {

struct BatchEngine {
  // Settings, supported formats and the back-end folder the load check looks in.
  std::shared_ptr<PDFConverter> converter;
  // Converts one input into the folder, its output held by claim within the run;
  // converter->convert_to_pdf unless replaced.
  std::function<std::string(const std::string& input, const std::string& folder, OutputClaim& claim)> convert;
  // How long one second of the time limit lasts.
  std::chrono::milliseconds second_length = std::chrono::seconds(1);
  // How many files are converted at once.
  std::size_t jobs = 1;

  explicit BatchEngine(std::shared_ptr<PDFConverter> converter);
};

// convert_files with this engine: returns when the run has ended.
void run_batch(const BatchEngine& engine, const std::vector<RunFile>& files, const std::string& output_folder,
               const std::shared_ptr<RunView>& view);

}  // namespace talvorin::batch
