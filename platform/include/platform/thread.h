#pragma once
// Thread names, and starting threads. The system keeps at most 15 bytes of a
// name; the full name is kept per thread for log lines and reports.
//
// The system may have no thread to give (its limit on threads reached, or
// its limit on address space, which each thread's stack takes from): every
// thread the program starts goes through one of the two starts below, so
// that a refusal is told and dealt with, never an exception no one catches.
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace platform {

void set_thread_name(const std::string& name);
// The full name given to the calling thread, or "" when it was never named.
const std::string& current_thread_name();

namespace detail {
// Runs `start`, which starts a thread: the system's reason when it could not
// ("Resource temporarily unavailable"), else "".
std::string thread_refusal(const std::function<void()>& start);
void tell_refused_thread(const std::string& what, const std::string& why, const std::string& without);
[[noreturn]] void end_for_refused_thread(const std::string& what, const std::string& why);
} // namespace detail

// A thread the program can go on without: refused, nothing starts (the
// thread returned is not joinable), "[host] The <what> could not be started
// (<why>): <without>." is printed, and `why` (when given) takes the reason.
template <class Body>
std::thread start_optional_thread(const std::string& what, const std::string& without, Body&& body,
                                  std::string* why = nullptr) {
    std::thread thread;
    const std::string refusal = detail::thread_refusal([&] { thread = std::thread(std::forward<Body>(body)); });
    if (!refusal.empty()) detail::tell_refused_thread(what, refusal, without);
    if (why != nullptr) *why = refusal;
    return thread;
}

// A thread the program cannot go on without: refused, the program ends with
// status 1 after its message ("The program could not start its <what> …")
// is shown through the handler set below.
template <class Body>
std::thread start_needed_thread(const std::string& what, Body&& body) {
    std::thread thread;
    const std::string refusal = detail::thread_refusal([&] { thread = std::thread(std::forward<Body>(body)); });
    if (!refusal.empty()) detail::end_for_refused_thread(what, refusal);
    return thread;
}

// Shows a needed thread's refusal and ends the program; it must not return.
// Without one the message goes to standard error and the process ends with
// status 1 (the handlers registered with at_quick_exit run).
using RefusedThreadEnd = void (*)(const std::string& message);
void set_refused_thread_end(RefusedThreadEnd end);

} // namespace platform
