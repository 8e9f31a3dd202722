#include "batch/batch_run.h"

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "batch/batch_engine.h"
#include "batch/failure_classifier.h"
#include "batch/page_files.h"
#include "batch/run_texts.h"
#include "batch/watchdog.h"
#include "library_installer/load_check.h"

namespace talvorin::batch {

namespace fs = std::filesystem;

namespace {

// The PDF written, or the failure's message.
struct ConversionOutcome {
  std::optional<std::string> output;
  std::string failure;
};

template <class Convert>
ConversionOutcome convert_now(const Convert& convert) {
  try {
    return {convert(), {}};
  } catch (const std::exception& e) {
    return {std::nullopt, e.what()};
  } catch (...) {
    return {std::nullopt, "Unknown error"};
  }
}

// What the run does with the converted PDFs, taken once as it begins.
enum class PageMode { AsConverted, Split, Combine };

PageMode page_mode(const std::string& multipage) {
  if (multipage == "Combine all pages") return PageMode::Combine;
  if (multipage == "One page per file") return PageMode::Split;
  return PageMode::AsConverted;
}

// One run. It lives on whichever thread holds it: the worker, or after an overrun the
// watchdog thread that took it over; the run passes from one to the next through the
// watchdog's lock, so only one thread ever touches it at a time.
class Run : public std::enable_shared_from_this<Run> {
 public:
  Run(BatchEngine engine, std::vector<RunFile> files, std::string output_folder, std::shared_ptr<RunView> view)
      : engine_(std::move(engine)), files_(std::move(files)), folder_(std::move(output_folder)), view_(std::move(view)) {}

  void start() {
    guarded([&] {
      const std::size_t total = files_.size();
      view_->update_status_bar(texts::converting_files(total), texts::files_in_list(total));
      mode_ = page_mode(engine_.converter->settings.get_string("multipage"));
      go_on_from(0);
    });
  }

  void wait_until_ended() {
    std::unique_lock lock(end_mutex_);
    end_changed_.wait(lock, [&] { return ended_; });
  }

 private:
  void go_on_from(std::size_t first) {
    for (std::size_t i = first; i < files_.size(); ++i)
      if (!convert_one(i)) return;  // the run has moved to the watchdog's thread
    finish();
  }

  // False when the run was taken over while this thread converted.
  bool convert_one(std::size_t i) {
    const RunFile& file = files_[i];
    view_->update_file_status(file.path, texts::converting(i + 1, files_.size()));
    auto claim = std::make_shared<OutputClaim>(outputs_);
    auto convert = [&] { return engine_.convert(file.path, folder_, *claim); };
    ConversionOutcome outcome;
    try {
      // Read for every file, so a change made during the run applies from the next one.
      const auto limit = engine_.converter->_get_timeout_seconds();
      // No limit, a zero or a negative one: the conversion runs for as long as it takes.
      if (!limit || *limit <= 0) {
        outcome = convert_now(convert);
      } else {
        if (!watchdog_) watchdog_ = Watchdog::start();
        auto watchdog = watchdog_;
        const long long seconds = *limit;
        watchdog->arm(wait_for_limit(seconds, engine_.second_length), [run = shared_from_this(), i, seconds, claim] {
          run->guarded([&] {
            run->watchdog_.reset();
            // Withdrawn first, so the abandoned conversion never writes its output; one
            // that committed just as its time ran out has converted its file.
            if (auto written = claim->withdraw())
              run->report(i, {*written, {}});
            else
              run->report(i, {std::nullopt, texts::timeout_failure(seconds)});
            run->go_on_from(i + 1);
          });
        });
        outcome = convert_now(convert);
        if (!watchdog->disarm()) return false;
      }
    } catch (const std::exception& e) {
      outcome = {std::nullopt, e.what()};
    }
    report(i, outcome);
    return true;
  }

  void report(std::size_t i, const ConversionOutcome& outcome) {
    if (outcome.output)
      converted(files_[i], *outcome.output);
    else
      failed(files_[i], outcome.failure);
  }

  void converted(const RunFile& file, const std::string& output) {
    if (mode_ == PageMode::Split && split_into_pages(file, output)) return;
    view_->update_file_status(file.path, texts::kCompleted);
    view_->file_converted(file.path, output);
    ++success_count_;
    if (mode_ == PageMode::Combine) to_combine_.push_back(output);
  }

  // False when the PDF stays as converted: one page, or the split failed (which the
  // user is not told; the whole PDF is still there).
  bool split_into_pages(const RunFile& file, const std::string& output) {
    if (!output.ends_with(".pdf")) return false;
    std::vector<std::string> pages;
    try {
      pages = split_pdf_pages(*engine_.converter, output, folder_, outputs_);
    } catch (const std::exception&) {
      return false;
    }
    if (pages.size() <= 1) return false;
    std::error_code ec;
    fs::remove(output, ec);
    view_->update_file_status(file.path, texts::split_into(pages.size()));
    view_->file_split(file.path, pages);
    success_count_ += pages.size();
    return true;
  }

  // True when the run's PDFs were combined into one, which then replaced them.
  bool combine() {
    if (mode_ != PageMode::Combine || to_combine_.size() <= 1) return false;
    const std::string total = texts::files_in_list(files_.size());
    view_->update_status_bar(texts::kCombiningPdfs, total);
    std::string combined;
    try {
      combined = combine_pdfs(*engine_.converter, to_combine_, folder_, outputs_);
    } catch (const std::exception& e) {
      view_->show_box(texts::combine_error(e.what()));
      view_->combine_failed(e.what());
      return false;
    }
    for (const std::string& path : to_combine_) {
      std::error_code ec;
      fs::remove(path, ec);
    }
    view_->update_status_bar(texts::combined_files(to_combine_.size()), total);
    view_->files_combined(combined);
    return true;
  }

  void failed(const RunFile& file, const std::string& message) {
    view_->update_file_status(file.path, texts::kError);
    view_->file_failed(file.path, message);
    const std::string backend_dir = engine_.converter->backends().dir();
    const Reaction reaction =
        classify_failure(file, message, engine_.converter->supported_formats, [&](const std::string& extension) {
          return library_installer::get_missing_libraries_for_format(extension, backend_dir);
        }, folder_);
    tell_user(*view_, file, message, reaction);
  }

  void finish() {
    if (watchdog_) watchdog_->stop();
    watchdog_.reset();
    const bool combined = combine();
    view_->update_status_bar_with_list_count(texts::kConversionCompleted);
    view_->enable_start();
    if (engine_.converter->settings.get_bool("show_notification"))
      view_->show_box(combined ? texts::conversion_combined(success_count_)
                               : texts::conversion_complete(success_count_, files_.size()));
    mark_ended();
  }

  void mark_ended() {
    std::lock_guard lock(end_mutex_);
    ended_ = true;
    end_changed_.notify_all();
  }

  // A view that throws must not take the process down, nor leave a caller waiting:
  // the run just ends there.
  template <class Steps>
  void guarded(const Steps& steps) {
    try {
      steps();
    } catch (...) {
      if (watchdog_) watchdog_->stop();
      mark_ended();
    }
  }

  const BatchEngine engine_;
  const std::vector<RunFile> files_;
  const std::string folder_;
  const std::shared_ptr<RunView> view_;
  // What this run has written: none of its later files replaces it.
  const std::shared_ptr<RunOutputs> outputs_ = std::make_shared<RunOutputs>();
  PageMode mode_ = PageMode::AsConverted;
  std::size_t success_count_ = 0;
  // Combine mode: the converted PDFs in run order.
  std::vector<std::string> to_combine_;
  std::shared_ptr<Watchdog> watchdog_;

  std::mutex end_mutex_;
  std::condition_variable end_changed_;
  bool ended_ = false;
};

// Starts the run on a new worker thread that never keeps the process alive.
std::shared_ptr<Run> launch(const BatchEngine& engine, std::vector<RunFile> files, std::string output_folder,
                            std::shared_ptr<RunView> view) {
  auto run = std::make_shared<Run>(engine, std::move(files), std::move(output_folder), std::move(view));
  std::thread([run] { run->start(); }).detach();
  return run;
}

}  // namespace

BatchEngine::BatchEngine(std::shared_ptr<PDFConverter> converter_in) : converter(std::move(converter_in)) {
  convert = [c = converter](const std::string& input, const std::string& folder, OutputClaim& claim) {
    return c->convert_to_pdf(input, folder, claim);
  };
}

void run_batch(const BatchEngine& engine, const std::vector<RunFile>& files, const std::string& output_folder,
               const std::shared_ptr<RunView>& view) {
  // On a worker of its own, so an abandoned conversion never holds up the caller.
  launch(engine, files, output_folder, view)->wait_until_ended();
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
  run_batch(BatchEngine(converter), files, output_folder, view);
}

void start_run(std::shared_ptr<PDFConverter> converter, std::vector<RunFile> files, std::string output_folder,
               std::shared_ptr<RunView> view) {
  launch(BatchEngine(std::move(converter)), std::move(files), std::move(output_folder), std::move(view));
}

}  // namespace talvorin::batch
