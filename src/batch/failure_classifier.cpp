/*
 * Turns a failed conversion's message into a reaction and shows it to the user. classify_failure
 * strips the file's path and the output folder from the message, lower-cases the rest and tests it
 * in a fixed order: unsupported format, system library, missing back-ends, then a plain error box.
 * The stripped text serves only the matching; wherever the message itself is shown, it is the one
 * passed in. tell_user then maps the chosen alternative to one RunView call. No state is kept
 * between calls.
 */
#include "batch/failure_classifier.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "batch/run_texts.h"
#include "common/strings.h"
#include "converter/file_names.h"
#include "converter/messages.h"
#include "library_installer/installer.h"

namespace talvorin::batch {

namespace fs = std::filesystem;

namespace {

// The cast matters: std::isspace is undefined for negative values, which the bytes of UTF-8 text
// can be where char is signed.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The message with the escapes of its file:// addresses decoded, so that the paths
// they hold read as paths.
std::string with_file_urls_decoded(const std::string& message) {
  std::string out;
  std::size_t pos = 0;
  for (std::size_t at; (at = message.find("file://", pos)) != std::string::npos;) {
    out.append(message, pos, at - pos);
    std::size_t i = at;
    for (; i < message.size() && !is_space(message[i]) && message[i] != '\'' && message[i] != '"'; ++i) {
      // Both digits are checked before use, so a cut-off or malformed escape is copied as it
      // stands. For "%20" the digits are 2 and 0, giving 2 * 16 + 0 = 32, a space. That space goes
      // only into out and does not end the address, because the loop tests the raw message.
      const int high = i + 2 < message.size() ? hex_digit(message[i + 1]) : -1;
      const int low = high >= 0 ? hex_digit(message[i + 2]) : -1;
      if (message[i] == '%' && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
      } else {
        out += message[i];
      }
    }
    pos = i;
  }
  out.append(message, pos);
  return out;
}

// Whether a path names more than "." or "/": removing such a text would cut up words.
bool names_something(const std::string& path) {
  return path.find_first_not_of("./") != std::string::npos;
}

}  // namespace

std::optional<std::string> package_after_install_command(const std::string& lower_message) {
  const std::string command = std::string(messages::kInstallCommand) + " ";
  // An occurrence followed directly by more white space, or by the end of the text, yields no
  // name, and the search goes on behind it.
  for (auto at = lower_message.find(command); at != std::string::npos; at = lower_message.find(command, at + 1)) {
    const std::size_t begin = at + command.size();
    std::size_t end = begin;
    while (end < lower_message.size() && !is_space(lower_message[end])) ++end;
    if (end > begin) return lower_message.substr(begin, end - begin);
  }
  return std::nullopt;
}

std::string without_paths(const std::string& message, const std::vector<std::string>& paths) {
  std::vector<std::string> forms;
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    std::error_code ec;
    const std::string absolute = fs::absolute(path, ec).lexically_normal().string();
    // When the absolute path cannot be formed, the empty string takes its place and
    // names_something drops it. Trailing slashes go, so "out/" also matches a message that quotes
    // "out".
    for (std::string form : {path, ec ? std::string() : absolute}) {
      while (form.size() > 1 && form.back() == '/') form.pop_back();
      if (names_something(form)) forms.push_back(form);
    }
  }
  // The longest first, so that no shorter form leaves a piece of a longer one behind.
  std::sort(forms.begin(), forms.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  std::string text = with_file_urls_decoded(message);
  for (const std::string& form : forms) text = replace_all(text, form, "");
  return text;
}

Reaction classify_failure(const RunFile& file, const std::string& message, const std::set<std::string>& supported,
                          const MissingBackends& missing_backends, const std::string& output_folder) {
  const std::string text = to_lower(without_paths(message, {file.path, output_folder}));
  const std::string extension = file_extension(file.path);

  if (!supported.count(extension) || contains(text, "unsupported file format") ||
      contains(text, "conversion not implemented"))
    return texts::unsupported_format(extension, file.name);

  // Tested before the back-ends, so a message that names both a system library and an install
  // command never leads to an install offer.
  if (messages::mentions_gtk(text) || contains(text, "cairo")) return SystemLibraryMissing{};

  std::vector<std::string> missing = missing_backends(extension);
  // A name read from the message is offered for installation only when it is ours.
  if (missing.empty())
    if (auto package = package_after_install_command(text); package && library_installer::is_installable_package(*package))
      missing.push_back(*package);
  if (!missing.empty()) return BackendsMissing{std::move(missing)};

  return texts::conversion_error(file.name, message);
}

// The last branch relies on Reaction having just three alternatives: with a fourth one added,
// std::get would throw std::bad_variant_access for it.
void tell_user(RunView& view, const RunFile& file, const std::string& message, const Reaction& reaction) {
  if (const auto* box = std::get_if<Box>(&reaction))
    view.show_box(*box);
  else if (std::holds_alternative<SystemLibraryMissing>(reaction))
    view.show_system_library_error(file.name, message);
  else
    view.show_install_dialog(file.name, std::get<BackendsMissing>(reaction).packages, message);
}

}  // namespace talvorin::batch
