// Read by the sanitizers in sanitized builds (ignored otherwise).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions();

// Qt keeps a small per-thread record (allocated inside QtCore) that it may not
// have released when the process ends; nothing of ours is held by it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libQt6Core.so\n"; }

// Qt is not built for ThreadSanitizer: its own pooled threads hand memory over
// through atomics the sanitizer cannot see. Accesses made inside the Qt
// libraries are not reported; our code and the engine's worker still are.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so\n"
           "called_from_lib:libQt6Gui.so\n"
           "called_from_lib:libQt6Widgets.so\n";
}
