// Stands in for a GTK library that the test machine "lacks".
extern "C" int talvorin_test_gtk_init() { return 0; }
