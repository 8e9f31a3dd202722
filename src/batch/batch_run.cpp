#include "batch/batch_run.h"

#include <algorithm>
#include <chrono>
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
  double seconds = 0;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Convert>
ConversionOutcome convert_now(const Convert& convert) {
  const auto start = std::chrono::steady_clock::now();
  try {
    std::string output = convert();
    return {std::move(output), {}, seconds_since(start)};
  } catch (const std::exception& e) {
    return {std::nullopt, e.what(), seconds_since(start)};
  } catch (...) {
    return {std::nullopt, "Unknown error", seconds_since(start)};
  }
}

// What the run does with the converted PDFs, taken once as it begins.
enum class PageMode { AsConverted, Split, Combine };

PageMode page_mode(const std::string& multipage) {
  if (multipage == "Combine all pages") return PageMode::Combine;
  if (multipage == "One page per file") return PageMode::Split;
  return PageMode::AsConverted;
}

// One run. Its files are converted by engine.jobs lanes at once, each lane a worker
// thread that takes the next file in turn (one lane: the files one after another).
// A lane lives on whichever thread holds it: its worker, or after an overrun the
// thread of the lane's watchdog, which took it over. Outcomes reach the view in the
// order of the files, one at a time, whichever lane finished first.
class Run : public std::enable_shared_from_this<Run> {
 public:
  Run(BatchEngine engine, std::vector<RunFile> files, std::string output_folder, std::shared_ptr<RunView> view)
      : engine_(std::move(engine)),
        files_(std::move(files)),
        folder_(std::move(output_folder)),
        view_(std::move(view)),
        outcomes_(files_.size()) {}

  void start() {
    auto lane = std::make_shared<Lane>();
    guarded(*lane, [&] {
      const std::size_t total = files_.size();
      view_->update_status_bar(texts::converting_files(total), texts::files_in_list(total));
      mode_ = page_mode(engine_.converter->settings.get_string("multipage"));
      const std::size_t lanes = std::clamp<std::size_t>(engine_.jobs, 1, std::max<std::size_t>(total, 1));
      lanes_running_ = lanes;
      std::vector<std::string> paths;
      for (const RunFile& file : files_) paths.push_back(file.path);
      engine_.converter->start_renderers_early(paths, lanes);
      for (std::size_t k = 1; k < lanes; ++k)
        std::thread([run = shared_from_this()] {
          auto other = std::make_shared<Lane>();
          run->guarded(*other, [&] { run->go_on(other); });
        }).detach();
      go_on(lane);
    });
  }

  void wait_until_ended() {
    std::unique_lock lock(end_mutex_);
    end_changed_.wait(lock, [&] { return ended_; });
  }

 private:
  // What a lane keeps between its files: the watchdog of its time limit.
  struct Lane {
    std::shared_ptr<Watchdog> watchdog;
  };

  void go_on(const std::shared_ptr<Lane>& lane) {
    while (const auto i = next_file())
      if (!convert_one(*i, lane)) return;  // the lane has moved to its watchdog's thread
    lane_ended(*lane);
  }

  std::optional<std::size_t> next_file() {
    std::lock_guard lock(queue_mutex_);
    if (stopped_ || next_file_ == files_.size()) return std::nullopt;
    return next_file_++;
  }

  // False when the lane was taken over while this thread converted.
  bool convert_one(std::size_t i, const std::shared_ptr<Lane>& lane) {
    const RunFile& file = files_[i];
    view_->update_file_status(file.path, texts::converting(i + 1, files_.size()));
    auto claim = std::make_shared<OutputClaim>(outputs_);
    const auto start = std::chrono::steady_clock::now();
    auto convert = [&] { return engine_.convert(file.path, folder_, *claim); };
    ConversionOutcome outcome;
    try {
      // Read for every file, so a change made during the run applies from the next one.
      const auto limit = engine_.converter->_get_timeout_seconds();
      // No limit, a zero or a negative one: the conversion runs for as long as it takes.
      if (!limit || *limit <= 0) {
        outcome = convert_now(convert);
      } else {
        if (!lane->watchdog) lane->watchdog = Watchdog::start();
        auto watchdog = lane->watchdog;
        const long long seconds = *limit;
        watchdog->arm(wait_for_limit(seconds, engine_.second_length),
                      [run = shared_from_this(), lane, i, seconds, claim, start] {
                        run->guarded(*lane, [&] {
                          lane->watchdog.reset();
                          // Withdrawn first, so the abandoned conversion never writes its
                          // output; one that committed just as its time ran out has
                          // converted its file.
                          if (auto written = claim->withdraw())
                            run->report(i, {*written, {}, seconds_since(start)});
                          else
                            run->report(i, {std::nullopt, texts::timeout_failure(seconds), seconds_since(start)});
                          run->go_on(lane);
                        });
                      });
        outcome = convert_now(convert);
        if (!watchdog->disarm()) return false;
      }
    } catch (const std::exception& e) {
      outcome = {std::nullopt, e.what(), seconds_since(start)};
    }
    report(i, std::move(outcome));
    return true;
  }

  // Holds the outcome until those of all earlier files are told.
  void report(std::size_t i, ConversionOutcome outcome) {
    std::lock_guard lock(report_mutex_);
    outcomes_[i] = std::move(outcome);
    for (; next_report_ < files_.size() && outcomes_[next_report_]; ++next_report_) {
      const ConversionOutcome told = std::move(*outcomes_[next_report_]);
      outcomes_[next_report_].reset();
      if (told.output)
        converted(files_[next_report_], *told.output, told.seconds);
      else
        failed(files_[next_report_], told.failure, told.seconds);
    }
  }

  // Called in the files' order under the report lock, so page files and the combine
  // list follow the inputs' order whichever lane finished first.
  void converted(const RunFile& file, const std::string& output, double seconds) {
    if (mode_ == PageMode::Split && split_into_pages(file, output, seconds)) return;
    view_->update_file_status(file.path, texts::kCompleted);
    view_->file_converted(file.path, output, seconds);
    ++success_count_;
    if (mode_ == PageMode::Combine) to_combine_.push_back(output);
  }

  // False when the PDF stays as converted: one page, or the split failed (which the
  // user is not told; the whole PDF is still there).
  bool split_into_pages(const RunFile& file, const std::string& output, double seconds) {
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
    view_->file_split(file.path, pages, seconds);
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

  void failed(const RunFile& file, const std::string& message, double seconds) {
    view_->update_file_status(file.path, texts::kError);
    view_->file_failed(file.path, message, seconds);
    const std::string backend_dir = engine_.converter->backends().dir();
    const Reaction reaction =
        classify_failure(file, message, engine_.converter->supported_formats, [&](const std::string& extension) {
          return library_installer::get_missing_libraries_for_format(extension, backend_dir);
        }, folder_);
    tell_user(*view_, file, message, reaction);
  }

  // The last lane to end finishes the run.
  void lane_ended(Lane& lane) {
    if (lane.watchdog) lane.watchdog->stop();
    lane.watchdog.reset();
    {
      std::lock_guard lock(queue_mutex_);
      if (--lanes_running_ > 0 || stopped_) return;
    }
    finish();
  }

  void finish() {
    std::lock_guard lock(report_mutex_);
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
  // the run just ends there, and its other lanes take no further file.
  template <class Steps>
  void guarded(Lane& lane, const Steps& steps) {
    try {
      steps();
    } catch (...) {
      if (lane.watchdog) lane.watchdog->stop();
      {
        std::lock_guard lock(queue_mutex_);
        stopped_ = true;
      }
      mark_ended();
    }
  }

  const BatchEngine engine_;
  const std::vector<RunFile> files_;
  const std::string folder_;
  const std::shared_ptr<RunView> view_;
  // What this run has written: none of its later files replaces it.
  const std::shared_ptr<RunOutputs> outputs_ = std::make_shared<RunOutputs>();

  std::mutex queue_mutex_;
  std::size_t next_file_ = 0;
  std::size_t lanes_running_ = 0;
  bool stopped_ = false;

  std::mutex report_mutex_;
  std::vector<std::optional<ConversionOutcome>> outcomes_;  // ended, not yet told
  std::size_t next_report_ = 0;
  std::size_t success_count_ = 0;
  PageMode mode_ = PageMode::AsConverted;
  // Combine mode: the converted PDFs in the inputs' order.
  std::vector<std::string> to_combine_;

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
                   const std::string& output_folder, const std::shared_ptr<RunView>& view, std::size_t jobs) {
  BatchEngine engine(converter);
  engine.jobs = jobs;
  run_batch(engine, files, output_folder, view);
}

void start_run(std::shared_ptr<PDFConverter> converter, std::vector<RunFile> files, std::string output_folder,
               std::shared_ptr<RunView> view) {
  launch(BatchEngine(std::move(converter)), std::move(files), std::move(output_folder), std::move(view));
}

}  // namespace talvorin::batch
