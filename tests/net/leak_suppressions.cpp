// Leak-checker suppressions for the system libraries the GL tests pull in (read only by ASan builds).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
