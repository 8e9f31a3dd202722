// libFuzzer target for the reader of saved file lists (.flist): the input is the
// file's text. What it reads must be paths that are saved and read back unchanged.
//
//   build-fuzz/fuzz/list_file_fuzz -max_len=16384 corpus/
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "filelist/list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvorin;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> paths;
  try {
    paths = filelist::list_file_paths(text, "fuzz.flist");
  } catch (const std::runtime_error&) {
    if (utf8::is_valid(text)) std::abort();  // refused good text
    return 0;
  }
  for (const std::string& path : paths)
    if (path.empty() || !utf8::is_valid(path) || path.find_first_of("\r\n") != std::string::npos ||
        std::string_view(" \t").find(path.front()) != std::string_view::npos ||
        std::string_view(" \t").find(path.back()) != std::string_view::npos)
      std::abort();
  if (filelist::list_file_paths(filelist::list_file_text(paths), "fuzz.flist") != paths) std::abort();
  return 0;
}
