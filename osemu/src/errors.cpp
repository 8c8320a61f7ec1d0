#include "osemu/errors.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/thread.h"

#ifdef FENNIK_COVERAGE
// GCC's instrumentation writes a process's counts from the destructors that
// quick_exit, the way fatal errors end the program, does not run: they are
// written by a handler of its own instead. Registered before main, it runs
// after every other.
extern "C" void __gcov_dump(void);
namespace {
[[maybe_unused]] const bool counts_at_quick_exit = std::at_quick_exit(__gcov_dump) == 0;
} // namespace
#endif

namespace osemu {

namespace {
std::atomic<MessageBoxCallback> message_box{nullptr};
std::atomic<FatalExitWait> exit_wait{nullptr};
std::atomic<int> exit_status{0};
} // namespace

void set_fatal_exit_wait(FatalExitWait wait) { exit_wait.store(wait); }

int fatal_exit_status() { return exit_status.load(); }

void set_message_box_callback(MessageBoxCallback callback) {
    message_box.store(callback);
    // A thread the program cannot do without, refused by the system, ends
    // it as any other fatal error does: its message shown first.
    platform::set_refused_thread_end([](const std::string& text) {
        show_error_message(text);
        exit_after_error(1);
    });
}

void show_error_message(const std::string& text) {
    if (MessageBoxCallback callback = message_box.load()) {
        callback(text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

void fatal_exit(const char* file, int line, const char* function, int status) {
    std::fprintf(stderr, "Exiting with exit status '%i'. Function %s, at file %s:%i\n", status, function, file, line);
    exit_after_error(status);
}

void exit_after_error(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    int none = 0;
    exit_status.compare_exchange_strong(none, status);
    if (FatalExitWait wait = exit_wait.load()) wait();
    std::quick_exit(status);
}

} // namespace osemu
