/*
 * Defines pthread_create for the program, so that starts pass through a shared countdown before
 * reaching the system's function. The first ThreadLimit learns which start routine std::thread
 * uses by starting one, and each then sets the countdown. Starts with another routine bypass it,
 * and the destructor puts it back to -1.
 */
#include "support/thread_limit.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace {

using StartRoutine = void* (*)(void*);
using Create = int (*)(pthread_t*, const pthread_attr_t*, StartRoutine, void*);

// -1: no limit.
std::atomic<int> starts_left{-1};
// The routine every std::thread starts with, learnt from one started here.
std::atomic<StartRoutine> standard_routine{nullptr};
std::atomic<bool> learning{false};

Create system_create() {
    static const Create create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return create;
}

bool take_a_start() {
    for (int left = starts_left.load(); left >= 0;) {
        if (left == 0) return false;
        // A failed exchange reloads left, so with 1 left two racing starts can't both take it: the
        // loser reads 0 and is refused.
        if (starts_left.compare_exchange_weak(left, left - 1)) return true;
    }
    return true;
}

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, StartRoutine start, void* argument) {
    if (learning.load()) standard_routine.store(start);
    if (start == standard_routine.load() && !take_a_start()) return EAGAIN;
    return system_create()(thread, attributes, start, argument);
}

namespace test {

ThreadLimit::ThreadLimit(int allowed) {
    if (standard_routine.load() == nullptr) {
        learning.store(true);
        std::thread([] {}).join();
        learning.store(false);
    }
    starts_left.store(allowed);
}

ThreadLimit::~ThreadLimit() { starts_left.store(-1); }

} // namespace test
