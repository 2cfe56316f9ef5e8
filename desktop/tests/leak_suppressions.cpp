// Read by LeakSanitizer in sanitized builds (ignored otherwise).
extern "C" const char* __lsan_default_suppressions();

// Qt keeps a small per-thread record (allocated inside QtCore) that it may not
// have released when the process ends; nothing of ours is held by it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libQt6Core.so\n"; }
