#include "batch/batch_run.h"

#include <exception>
#include <filesystem>
#include <thread>

#include "batch/batch_engine.h"
#include "batch/failure_classifier.h"
#include "batch/run_texts.h"
#include "batch/timed_conversion.h"
#include "converter/file_names.h"
#include "library_installer/load_check.h"

namespace talvorin::batch {

namespace fs = std::filesystem;

namespace {

// How the results of a run are laid out, from the multipage setting at the start.
enum class RunMode { AsInOriginal, SplitPages, CombineAll };

RunMode run_mode_of(const std::string& multipage) {
  if (multipage == "Combine all pages") return RunMode::CombineAll;
  if (multipage == "One page per file") return RunMode::SplitPages;
  return RunMode::AsInOriginal;
}

class Run {
 public:
  Run(const BatchEngine& engine, const std::vector<RunFile>& files, const std::string& output_folder, RunView& view)
      : engine_(engine), files_(files), folder_(output_folder), view_(view) {}

  void go() {
    const std::size_t total = files_.size();
    view_.update_status_bar(texts::converting_files(total), texts::files_in_list(total));
    // Read once: a change during the run applies to the next run.
    mode_ = run_mode_of(engine_.converter->settings.get_string("multipage"));
    for (std::size_t i = 0; i < total; ++i) convert_one(i + 1, files_[i]);
    finish();
  }

 private:
  void convert_one(std::size_t idx, const RunFile& file) {
    view_.update_file_status(file.path, texts::converting(idx, files_.size()));
    const ConversionOutcome outcome = convert(file);
    if (outcome.output)
      converted(file, *outcome.output);
    else
      failed(file, outcome.failure);
  }

  ConversionOutcome convert(const RunFile& file) {
    try {
      // Read for every file, so a change made during the run applies from the next one.
      const auto limit = engine_.converter->_get_timeout_seconds();
      Conversion conversion = [convert = engine_.convert, input = file.path, folder = folder_] {
        return convert(input, folder);
      };
      // No limit, a zero or a negative one: the conversion runs here, for as long as it takes.
      if (!limit || *limit <= 0) return convert_now(conversion);
      return convert_within(std::move(conversion), *limit, engine_.second_length);
    } catch (const std::exception& e) {
      return {std::nullopt, e.what()};
    }
  }

  // Split and combine are not built yet: every mode keeps each result as converted.
  void converted(const RunFile& file, const std::string& output) {
    view_.update_file_status(file.path, texts::kCompleted);
    view_.file_converted(file.path, output);
    ++success_count_;
  }

  void failed(const RunFile& file, const std::string& message) {
    view_.update_file_status(file.path, texts::kError);
    view_.file_failed(file.path, message);
    const std::string backend_dir = engine_.converter->backends().dir();
    const Reaction reaction =
        classify_failure(file, message, engine_.converter->supported_formats, [&](const std::string& extension) {
          return library_installer::get_missing_libraries_for_format(extension, backend_dir);
        });
    tell_user(view_, file, message, reaction);
  }

  void finish() {
    view_.update_status_bar_with_list_count(texts::kConversionCompleted);
    view_.enable_start();
    if (engine_.converter->settings.get_bool("show_notification"))
      view_.show_box(texts::conversion_complete(success_count_, files_.size()));
  }

  const BatchEngine& engine_;
  const std::vector<RunFile>& files_;
  const std::string& folder_;
  RunView& view_;
  RunMode mode_ = RunMode::AsInOriginal;
  std::size_t success_count_ = 0;
};

}  // namespace

BatchEngine::BatchEngine(std::shared_ptr<PDFConverter> converter_in) : converter(std::move(converter_in)) {
  convert = [c = converter](const std::string& input, const std::string& folder) {
    return c->convert_to_pdf(input, folder);
  };
}

void run_batch(const BatchEngine& engine, const std::vector<RunFile>& files, const std::string& output_folder,
               RunView& view) {
  Run(engine, files, output_folder, view).go();
}

std::optional<Box> check_run_start(const std::vector<RunFile>& selected, const std::string& output_folder) {
  if (selected.empty()) return texts::no_files_selected();
  if (output_folder.empty()) return texts::output_folder_required();
  std::error_code ec;
  // Whatever is there is accepted: a file in the way makes each conversion fail and say so.
  if (fs::exists(fs::symlink_status(output_folder, ec))) return std::nullopt;
  fs::create_directories(output_folder, ec);
  if (ec || !fs::is_directory(output_folder, ec)) return texts::invalid_folder();
  return std::nullopt;
}

void convert_files(const std::shared_ptr<PDFConverter>& converter, const std::vector<RunFile>& files,
                   const std::string& output_folder, const std::shared_ptr<RunView>& view) {
  run_batch(BatchEngine(converter), files, output_folder, *view);
}

void start_run(std::shared_ptr<PDFConverter> converter, std::vector<RunFile> files, std::string output_folder,
               std::shared_ptr<RunView> view) {
  std::thread([converter = std::move(converter), files = std::move(files), folder = std::move(output_folder),
               view = std::move(view)] {
    try {
      convert_files(converter, files, folder, view);
    } catch (...) {
      // A view that throws must not take the process down; the run just stops.
    }
  }).detach();
}

}  // namespace talvorin::batch
