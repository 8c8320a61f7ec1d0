#pragma once
// The run-time limit of unattended runs ("--seconds N"): a thread that asks
// the program to quit once N x 60 retraces have passed, or N + grace seconds
// of wall time (30 by default), whichever comes first.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace fennik {

class RunLimit {
public:
    using QuitFunction = void (*)();
    // Starts the thread at once.
    RunLimit(int32_t seconds, QuitFunction quit, int32_t grace_seconds = default_grace_seconds);
    static constexpr int32_t default_grace_seconds = 30;
    // Stops and joins the thread.
    ~RunLimit();
    RunLimit(const RunLimit&) = delete;
    RunLimit& operator=(const RunLimit&) = delete;

    // The run ended some other way (the user quit): the thread ends at once,
    // without a quit request of its own.
    void stop();

private:
    void run(int32_t seconds, QuitFunction quit, int32_t grace_seconds);

    std::mutex mutex;
    std::condition_variable wake;
    bool stopped = false;
    std::thread thread;
};

} // namespace fennik
