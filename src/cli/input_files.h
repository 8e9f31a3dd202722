// The files a command line names: each file as given, and each folder walked as Add
// Folder walks it, its supported files in the walk's order.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "batch/batch_run.h"

namespace talvorin::cli {

// The run's files for the inputs; a folder without a supported file is reported on err.
std::vector<batch::RunFile> input_files(const std::vector<std::string>& inputs,
                                        const std::set<std::string>& supported_formats, std::FILE* err);

}  // namespace talvorin::cli
