// The Add Folder walk over a tree, as bench/folder_walk.sh times it beside find:
// prints the number of supported files found.
//   folder_walk_timing FOLDER
#include <cstdio>

#include "converter/pdf_converter.h"
#include "filelist/folder_walk.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: folder_walk_timing FOLDER\n");
    return 2;
  }
  const talvorin::PDFConverter converter;
  const auto found = talvorin::filelist::add_folder_files(argv[1], converter.supported_formats);
  std::printf("%zu\n", found ? found->size() : 0);
  return found ? 0 : 1;
}
