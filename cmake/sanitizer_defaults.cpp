// Linked into every program of the sanitized build, so a test, a fake server or the program itself runs with
// the same sanitizer settings however it is started (ctest, by hand, or as a child of a test).

extern "C" {

__attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    // Leaks are checked at exit. The fast unwinder cannot walk through Qt's frames (built without frame
    // pointers), so a report's stack may stop at the first Qt function; for the whole stack run with
    // ASAN_OPTIONS=fast_unwind_on_malloc=0 (several times slower).
    return "detect_leaks=1:strict_string_checks=1:check_initialization_order=1:print_suppressions=0";
}

__attribute__((visibility("default"), used)) const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

// The entries of cmake/lsan_suppressions.txt, as the build read them.
__attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return
#include "lsan_suppressions.inc"
        ;
}
}
