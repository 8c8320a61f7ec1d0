// Console threads that end are joined by the thread cleaner on its own
// schedule, or not at all in tests that never start it; a test process may end
// before that. Whether finished threads are cleaned is tested directly.
extern "C" const char* __tsan_default_options() {
    return "report_thread_leaks=0";
}
