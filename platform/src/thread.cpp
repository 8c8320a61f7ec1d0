/*
 * Keeps thread names and deals with threads that could not be started. thread_refusal turns the
 * exception of a failed start into text, empty on success; of the functions that report such a
 * text, one prints it and returns, the other ends the process.
 */
#include "platform/thread.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <system_error>

namespace platform {

namespace {
thread_local std::string full_name;
std::atomic<RefusedThreadEnd> refused_end{nullptr};
} // namespace

void set_thread_name(const std::string& name) {
    full_name = name;
    // Linux refuses names longer than 15 characters plus the terminator, so the system gets a cut
    // one and full_name keeps the whole.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

const std::string& current_thread_name() {
    return full_name;
}

void set_refused_thread_end(RefusedThreadEnd end) { refused_end.store(end); }

namespace detail {

std::string thread_refusal(const std::function<void()>& start) {
    try {
        start();
        return {};
    } catch (const std::system_error& error) {
        return error.code().message();
    } catch (const std::bad_alloc&) {
        return "not enough memory";
    }
}

void tell_refused_thread(const std::string& what, const std::string& why, const std::string& without) {
    std::printf("[host] The %s could not be started (%s): %s.\n", what.c_str(), why.c_str(), without.c_str());
    std::fflush(stdout);
}

void end_for_refused_thread(const std::string& what, const std::string& why) {
    const std::string message = "The program could not start its " + what + " (" + why +
                                ") and cannot go on without it. The system may limit how much memory or how many "
                                "threads the program can have (ulimit -v, ulimit -u).";
    // The callback may return; the message then goes to stderr and the process still ends with
    // status 1.
    if (const RefusedThreadEnd end = refused_end.load()) end(message);
    std::fprintf(stderr, "[ERROR] %s\n", message.c_str());
    // quick_exit runs no static destructors and need not flush streams, so buffered output is
    // written out here.
    std::fflush(nullptr);
    std::quick_exit(1);
}

} // namespace detail

} // namespace platform
