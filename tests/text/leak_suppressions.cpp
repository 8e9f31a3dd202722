// fontconfig keeps a few bytes of the configuration it loads once for the whole
// process and never frees them; LeakSanitizer is not to count them against us.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
