// HarfBuzz's font subsetter, found at run time: the module needs no library beyond
// Pango's own, and where libharfbuzz-subset is missing Cairo writes every document.
#pragma once

#include <hb.h>

#include <memory>
#include <vector>

namespace talvorin::backends::layout {

struct FaceDeleter {
  void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
using FaceHandle = std::unique_ptr<hb_face_t, FaceDeleter>;

// Whether the subsetter could be loaded.
bool font_subsetter_available();

// The font cut down to the glyphs marked in `keep`, which keep their ids; tables that
// only shaping or other renderers read are left out. Null when it cannot be done.
FaceHandle subset_font(hb_face_t* face, const std::vector<bool>& keep);

}  // namespace talvorin::backends::layout
