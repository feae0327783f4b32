// Under the address sanitizer, leaks that belong to the libraries the desktop
// build draws text and windows with (fontconfig behind cairo's text, X11,
// SDL, the sound servers) are not reported: they keep process-wide caches
// that they never free. Built into every desktop program, so the runner's
// child processes in tests need no extra environment.

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libfreetype\n"
           "leak:libX11\n"
           "leak:libxcb\n"
           "leak:libSDL2\n"
           "leak:libdbus\n"
           "leak:libasound\n"
           "leak:libpulse\n";
}
#endif
