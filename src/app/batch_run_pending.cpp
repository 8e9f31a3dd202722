// Stands in for the batch run until it is built: refuses every start.
#include "batch/batch_run.h"

namespace talvorin::batch {

std::optional<Box> check_run_start(const std::vector<RunFile>&, const std::string&) {
  return Box{"Conversion Error", "Conversion is not available yet.", Icon::Error};
}

void convert_files(const std::shared_ptr<PDFConverter>&, const std::vector<RunFile>&, const std::string&,
                   const std::shared_ptr<RunView>&) {}

void start_run(std::shared_ptr<PDFConverter>, std::vector<RunFile>, std::string, std::shared_ptr<RunView>) {}

}  // namespace talvorin::batch
