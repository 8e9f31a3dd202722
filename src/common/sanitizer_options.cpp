// Linked into every test program, and into the programs of a sanitized build, since
// the tests start them too. Leaks that are not ours to find:
// - fontconfig keeps a few bytes of the configuration it loads once per process;
// - Cairo 1.16 loses a buffer when it subsets a CFF font (CJK) as a PDF is finished;
// - librsvg's own entity handler drops the texts of the entities a drawing declares;
// - the sanitizer loses what it notes of a thread still starting as the program
//   exits (the signal thread of a CLI call that ends at once);
// - GTK with its accessibility bridge keeps what it set up until the process ends.
// Full stacks (the slow unwinder) let Cairo's leak be told apart from one of ours.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:cairo_surface_finish\n"
         "leak:xmlParseEntityValue\n"
         "leak:GetThreadStackTopAndBottom\n"
         "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n"
         "leak:libdbus-1.so\n"
         "leak:libatk-bridge-2.0.so\n"
         "leak:libatspi.so\n";
}
