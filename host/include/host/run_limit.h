#pragma once
// The run-time limit of unattended runs ("--seconds N"): a thread that asks
// the program to quit once N x 60 retraces have passed, or N + grace seconds
// of wall time (30 by default), whichever comes first.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace fennik {

class RunLimit {
public:
    using QuitFunction = void (*)();
    // Starts the thread at once. With `at_the_retrace` (lockstep runs) the
    // retrace that reaches the limit asks for the quit itself, before the
    // game sees it (`retrace_passed`): the run then ends at the same game
    // time however fast the machine went, and so do its frames and sound.
    RunLimit(int32_t seconds, QuitFunction quit, int32_t grace_seconds = default_grace_seconds,
             bool at_the_retrace = false);
    static constexpr int32_t default_grace_seconds = 30;
    // Stops and joins the thread.
    ~RunLimit();
    RunLimit(const RunLimit&) = delete;
    RunLimit& operator=(const RunLimit&) = delete;

    // The run ended some other way (the user quit): the thread ends at once,
    // without a quit request of its own.
    void stop();

    // Called by the retrace thread with the retraces counted so far.
    static void retrace_passed(uint32_t retraces);

private:
    void run(int32_t seconds, QuitFunction quit, int32_t grace_seconds, uint32_t target);
    // Once: the line and the quit request, from whichever thread gets there.
    static bool claim_quit(int32_t seconds);

    std::mutex mutex;
    std::condition_variable wake;
    bool stopped = false;
    std::thread thread;
};

} // namespace fennik
