// Stands in for a system library that the test machine "lacks".
extern "C" int fake_gtk_init() { return 1; }
