// Stands in for the Cairo library that the test machine "lacks".
extern "C" int fake_cairo_init() { return 1; }
