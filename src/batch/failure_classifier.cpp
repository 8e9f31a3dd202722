#include "batch/failure_classifier.h"

#include <cctype>

#include "batch/run_texts.h"
#include "converter/file_names.h"
#include "converter/messages.h"
#include "converter/strings.h"

namespace talvorin::batch {

namespace {

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::optional<std::string> package_after_install_command(const std::string& lower_message) {
  const std::string command = std::string(messages::kInstallCommand) + " ";
  for (auto at = lower_message.find(command); at != std::string::npos; at = lower_message.find(command, at + 1)) {
    const std::size_t begin = at + command.size();
    std::size_t end = begin;
    while (end < lower_message.size() && !is_space(lower_message[end])) ++end;
    if (end > begin) return lower_message.substr(begin, end - begin);
  }
  return std::nullopt;
}

Reaction classify_failure(const RunFile& file, const std::string& message, const std::set<std::string>& supported,
                          const MissingBackends& missing_backends) {
  const std::string text = to_lower(message);
  const std::string extension = file_extension(file.path);

  if (!supported.count(extension) || contains(text, "unsupported file format") ||
      contains(text, "conversion not implemented"))
    return texts::unsupported_format(extension, file.name);

  if (messages::mentions_gtk(text) || contains(text, "cairo")) return SystemLibraryMissing{};

  std::vector<std::string> missing = missing_backends(extension);
  if (missing.empty())
    if (auto package = package_after_install_command(text)) missing.push_back(*package);
  if (!missing.empty()) return BackendsMissing{std::move(missing)};

  return texts::conversion_error(file.name, message);
}

void tell_user(RunView& view, const RunFile& file, const std::string& message, const Reaction& reaction) {
  if (const auto* box = std::get_if<Box>(&reaction))
    view.show_box(*box);
  else if (std::holds_alternative<SystemLibraryMissing>(reaction))
    view.show_system_library_error(file.name, message);
  else
    view.show_install_dialog(file.name, std::get<BackendsMissing>(reaction).packages, message);
}

}  // namespace talvorin::batch
