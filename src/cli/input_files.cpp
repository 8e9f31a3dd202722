/*
 * Expands the command line's inputs, in their order, into the run's file list, with each folder
 * replaced by the files found in it. A file named twice appears twice.
 */
#include "cli/input_files.h"

#include <filesystem>

#include "converter/file_names.h"
#include "filelist/folder_walk.h"

namespace talvorin::cli {

std::vector<batch::RunFile> input_files(const std::vector<std::string>& inputs,
                                        const std::set<std::string>& supported_formats, std::FILE* err) {
  std::vector<batch::RunFile> files;
  for (const std::string& input : inputs) {
    std::error_code ec;
    // With the error_code this does not throw: a missing path counts as no folder and goes on as a
    // file.
    if (!std::filesystem::is_directory(input, ec)) {
      files.push_back({input, file_name_of(input)});
      continue;
    }
    // A walk without a result is treated like an empty one: it is reported, and the next input
    // follows.
    const auto found = filelist::add_folder_files(input, supported_formats).value_or(std::vector<std::string>{});
    if (found.empty())
      std::fprintf(err, "[No Files Found] No supported files found in the selected folder.\n\nFolder: %s\n",
                   input.c_str());
    for (const std::string& path : found) files.push_back({path, file_name_of(path)});
  }
  return files;
}

}  // namespace talvorin::cli
