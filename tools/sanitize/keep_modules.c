// Linked into every program of the sanitizer build only. The GL driver is a module that
// EGL loads at run time and unloads again before exit, when LeakSanitizer looks for leaks:
// the driver's memory, still held by its globals a moment before, is then reported as
// leaked with no module name, so no suppression could tell it from the game's. Unloading is
// made a no-op here: what the driver keeps stays reachable, and anything it really leaks is
// named by its library and suppressed in tools/sanitize/lsan.supp (the driver's only).
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
