// The built-in image codec (always present).
#pragma once

#include <string>

namespace talvorin {

// Joins the heif-codec module's decoder to the codec, so HEIC files open like the
// other kinds. False, with the reason, when it cannot be joined.
bool join_heif_codec(void* heif_codec, std::string* error);

}  // namespace talvorin
