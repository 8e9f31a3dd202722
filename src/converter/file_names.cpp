/*
 * Takes paths apart as text, without touching the disk. Stem and extension find the dot by the
 * same rule, so together they make up the whole name, apart from the extension's case.
 */
#include "converter/file_names.h"

#include "common/strings.h"

namespace talvorin {

namespace {

// Position of the extension's dot in name, or npos.
std::size_t extension_dot(std::string_view name) {
  // Only the last dot counts: a.tar.gz has the extension .gz and the stem a.tar.
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::string_view::npos;
  return dot;
}

}  // namespace

std::string file_name_of(std::string_view path) {
  std::size_t slash = path.rfind('/');
  // A path that ends in a slash gives an empty name.
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string file_extension(std::string_view path) {
  const std::string name = file_name_of(path);
  std::size_t dot = extension_dot(name);
  return dot == std::string_view::npos ? std::string() : to_lower(name.substr(dot));
}

std::string file_stem(std::string_view path) {
  const std::string name = file_name_of(path);
  std::size_t dot = extension_dot(name);
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

}  // namespace talvorin
