// Built into every program of a -DORVANTA_SANITIZE=ON build, so that the tests, the
// programs they start and a hand-run program get the same sanitizer settings however
// they are run. Not part of any other build.

extern "C" {
// Leaks that are not the project's: libdbus keeps a buffer for the process's life,
// allocated when Qt's xcb platform connects to the session bus.
const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

// A stack for every report, not only the first frame.
const char* __ubsan_default_options() { return "print_stacktrace=1"; }
}
