#include "converter/image_codec.h"

namespace talvorin {

bool join_heif_codec(void*, std::string* error) {
  if (error) *error = "HEIC decoding is not part of this build";
  return false;
}

}  // namespace talvorin
