// Sorts a failed file into one of four kinds by the words of its message, and tells
// the user in the way that kind asks for.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "batch/batch_run.h"
#include "batch/run_view.h"

namespace talvorin::batch {

// A system library (GTK+, Cairo) is missing: no package of ours brings it.
struct SystemLibraryMissing {};
// Back-ends are missing, by package name; they can be installed.
struct BackendsMissing {
  std::vector<std::string> packages;
};
// Unsupported kinds and every other failure end in a message box.
using Reaction = std::variant<Box, SystemLibraryMissing, BackendsMissing>;

// The missing back-ends a file of this extension needs (the installer's load check).
using MissingBackends = std::function<std::vector<std::string>(const std::string& extension)>;

// The first package named after the install command in a lower-cased message: the run
// of characters after "apt-get install " up to the next white space.
std::optional<std::string> package_after_install_command(const std::string& lower_message);

// The message without the paths it quotes: every occurrence of each path, as given,
// as an absolute path and inside a file:// address, is removed, so that the words of a
// folder's name (~/gtk-notes/) never read as the failure's.
std::string without_paths(const std::string& message, const std::vector<std::string>& paths);

// Unsupported format, missing system library, missing back-end, or anything else: the
// first that holds. A package named after the install command counts only when it is
// the package of one of our back-ends. missing_backends is asked only when the first two do not hold. The
// words are looked for in the message without the file's path and the output folder.
Reaction classify_failure(const RunFile& file, const std::string& message, const std::set<std::string>& supported,
                          const MissingBackends& missing_backends, const std::string& output_folder = {});

// Shows the reaction: its box, the system-library explanation or the install question.
void tell_user(RunView& view, const RunFile& file, const std::string& message, const Reaction& reaction);

}  // namespace talvorin::batch
