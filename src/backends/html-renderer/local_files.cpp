/*
 * Decides whether a page may load an address. LocalFilePolicy resolves its folder once, at
 * construction; for each file address it then decodes the path, resolves that as well and compares
 * the two real paths. A path that cannot be decoded or resolved ends in a refusal.
 */
#include "backends/html-renderer/local_files.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace talvorin::backends::chromium {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The real path of an existing file; nothing when it cannot be resolved.
std::optional<std::string> real_path(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, so it has to be released with
  // free.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

}  // namespace

std::optional<std::string> path_of_file_url(std::string_view url) {
  constexpr std::string_view kScheme = "file://";
  if (url.size() < kScheme.size() || lower(url.substr(0, kScheme.size())) != kScheme) return std::nullopt;
  std::string_view rest = url.substr(kScheme.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  if (const std::string host = lower(rest.substr(0, slash)); !host.empty() && host != "localhost") return std::nullopt;
  rest = rest.substr(slash);
  // Cut before decoding, so that an encoded %3F or %23 stays part of the file name.
  rest = rest.substr(0, rest.find_first_of("?#"));

  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // %2F gives 2 * 16 + 15 = 47, a slash; a % without two hex digits after it is kept as it
    // stands.
    if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 && hex_value(rest[i + 2]) >= 0) {
      path += static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  // realpath takes a C string and would stop at the null, resolving a shorter path than the one
  // decoded.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

LocalFilePolicy::LocalFilePolicy(const std::string& folder) : folder_(real_path(folder).value_or("")) {}

bool LocalFilePolicy::allows(std::string_view url) const {
  const std::string scheme = lower(url.substr(0, url.find(':')));
  if (scheme == "data" || scheme == "blob" || scheme == "about") return true;
  if (scheme != "file" || folder_.empty()) return false;
  const auto path = path_of_file_url(url);
  if (!path) return false;
  // Resolved as the system will resolve it when the file is read: a link in the
  // folder that leads out of it leads out.
  const auto real = real_path(*path);
  if (!real) return false;
  // The root already ends in a slash, so the test below would refuse /etc.
  if (folder_ == "/" || *real == folder_) return true;
  // With the folder /a/b, /a/b/c passes, while /a/bc shares the prefix but has no slash after it.
  return real->size() > folder_.size() && real->compare(0, folder_.size(), folder_) == 0 &&
         (*real)[folder_.size()] == '/';
}

}  // namespace talvorin::backends::chromium
