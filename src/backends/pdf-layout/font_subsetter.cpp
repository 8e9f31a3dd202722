/*
 * Loads HarfBuzz's subset library on first need and cuts a face down to chosen glyphs through
 * function pointers looked up in it. Both public functions go through Subsetter::get, so for the
 * life of the process they agree on whether the library is there.
 */
#include "backends/pdf-layout/font_subsetter.h"

#include <dlfcn.h>
#include <hb-subset.h>

namespace talvorin::backends::layout {

namespace {

struct Subsetter {
  // decltype only reads the header's declarations, so these names need no library at link time.
  decltype(&hb_subset_input_create_or_fail) create_input = nullptr;
  decltype(&hb_subset_input_destroy) destroy_input = nullptr;
  decltype(&hb_subset_input_glyph_set) glyph_set = nullptr;
  decltype(&hb_subset_input_set) set = nullptr;
  decltype(&hb_subset_input_set_flags) set_flags = nullptr;
  decltype(&hb_subset_or_fail) subset = nullptr;

  template <typename F>
  static bool find(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
  }

  // Loaded once for the process and never unloaded.
  static const Subsetter* get() {
    // The initialiser runs once even with several threads calling, and a null result is kept too:
    // a failed load is not tried again.
    static const Subsetter* const loaded = [] () -> const Subsetter* {
      void* library = dlopen("libharfbuzz-subset.so.0", RTLD_NOW | RTLD_LOCAL);
      if (!library) return nullptr;
      static Subsetter s;
      const bool all = find(library, "hb_subset_input_create_or_fail", s.create_input) &&
                       find(library, "hb_subset_input_destroy", s.destroy_input) &&
                       find(library, "hb_subset_input_glyph_set", s.glyph_set) &&
                       find(library, "hb_subset_input_set", s.set) &&
                       find(library, "hb_subset_input_set_flags", s.set_flags) &&
                       find(library, "hb_subset_or_fail", s.subset);
      // One missing function makes the whole subsetter unavailable, so callers never meet a null
      // pointer among the six.
      return all ? &s : nullptr;
    }();
    return loaded;
  }
};

}  // namespace

bool font_subsetter_available() { return Subsetter::get() != nullptr; }

FaceHandle subset_font(hb_face_t* face, const std::vector<bool>& keep) {
  const Subsetter* hb = Subsetter::get();
  if (!hb) return nullptr;
  hb_subset_input_t* input = hb->create_input();
  if (!input) return nullptr;
  hb_set_t* glyphs = hb->glyph_set(input);
  for (std::size_t g = 0; g < keep.size(); ++g)
    if (keep[g]) hb_set_add(glyphs, static_cast<hb_codepoint_t>(g));
  hb_set_t* dropped = hb->set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "DSIG", "hdmx", "VDMX", "LTSH"})
    hb_set_add(dropped, hb_tag_from_string(tag, 4));
  // Without this flag glyphs would be renumbered, and the codes already on the pages would pick
  // other outlines.
  hb->set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
  // A failed subset becomes an empty handle; the input is freed either way.
  FaceHandle cut(hb->subset(face, input));
  hb->destroy_input(input);
  return cut;
}

}  // namespace talvorin::backends::layout
