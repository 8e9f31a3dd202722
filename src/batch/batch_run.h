// The run over the selected files: checks before it starts, the worker thread, the
// per-file time limit, status texts, failure classification and the end notice.
// Shared by the app and the CLI, so both always agree about a run.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/run_view.h"

namespace talvorin {
class PDFConverter;
}

namespace talvorin::batch {

// A file of a run: its full path, and the name shown in messages.
struct RunFile {
  std::string path;
  std::string name;
};

// The checks made when start is pressed (on the GUI thread): no file selected, an
// empty folder text, a folder that cannot be created (it is created here with its
// parents when missing). The box to show, or nothing when the run may start.
std::optional<Box> check_run_start(const std::vector<RunFile>& selected, const std::string& output_folder);

// The run itself, from its first status texts to the completion notice. It runs on a
// worker thread of its own and returns when the run has ended; a conversion abandoned
// for its time limit may still be running then. Up to jobs files are converted at
// once, each under the time limit; the view still hears of them in their order.
void convert_files(const std::shared_ptr<PDFConverter>& converter, const std::vector<RunFile>& files,
                   const std::string& output_folder, const std::shared_ptr<RunView>& view, std::size_t jobs = 1);

// convert_files on a new worker thread that never keeps the process alive.
void start_run(std::shared_ptr<PDFConverter> converter, std::vector<RunFile> files, std::string output_folder,
               std::shared_ptr<RunView> view);

}  // namespace talvorin::batch
