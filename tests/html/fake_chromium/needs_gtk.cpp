// A "Chromium" that links a library the loader cannot find: it cannot start.
extern "C" int talvorin_test_gtk_init();
int main() { return talvorin_test_gtk_init(); }
