// Linked into each test program that starts the web engine (a source of
// the program, not of a library, so that its start-up code always runs).

#include <QOpenGLContext>

#include <cstdlib>

// The web engine's own objects trip the sanitizers in ways none of our
// code takes part in: a delete of a mismatched size inside the engine, and
// allocations it keeps for the life of the process. Once the engine has
// run, the main thread's font cache is no longer released at exit either.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\nleak:libudev.so\n"
           "leak:libQt6Gui.so\nleak:libharfbuzz.so\n";
}

namespace {

// The engine's renderer runs without its sandbox (tests may run as root),
// on the software path of the offscreen platform, and trusts the test
// server's certificate authority only through this switch.
// The engine's shared GL context goes at the application's end, and the
// thread storage that the context reads must still be there: made before
// the application, it goes after it.
[[maybe_unused]] const bool kWebEngineTestSettings = [] {
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox --ignore-certificate-errors", 0);
    (void)QOpenGLContext::currentContext();
    return true;
}();

}  // namespace
