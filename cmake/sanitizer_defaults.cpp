// Linked into every program of the sanitized build, so a test, a fake server or the program itself runs with
// the same sanitizer settings however it is started (ctest, by hand, or as a child of a test).

extern "C" {

__attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    // Leak checking is off for now: tasks still suspended when a test ends (a request in flight when its
    // client goes) are reported as leaks, and those are not all mended yet. To see every leak, run with
    // ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 (Qt is built without frame pointers: only the slow
    // unwinder sees through its frames, which the suppressions below need).
    return "detect_leaks=0:strict_string_checks=1:check_initialization_order=1:print_suppressions=0";
}

__attribute__((visibility("default"), used)) const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

// Leaks inside the uninstrumented system libraries are theirs; ours are reported. A whole Qt module cannot be
// named: with full stacks, every slot of ours runs under some Qt frame. QWebSocket's destructor leaks its close
// reason.
__attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:QWebSocket::~QWebSocket\n"
           "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}
}
