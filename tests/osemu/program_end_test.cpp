// The end of the program against console threads that keep waking: each run
// is a process of its own that starts console threads, feeds them messages
// from a host thread that never stops, ends the console and returns through
// `std::exit`, which destroys the process's objects. A console thread still
// running then reads a destroyed object, which the address sanitizer reports
// (and the thread sanitizer as a race), failing the run.
//
// A program of its own: a process whose console threads have ended cannot
// share its window with the parked threads of other tests.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "osemu/messages.h"
#include "osemu/threads.h"
#include "support/console_threads.h"

namespace osemu_program_end_test {

constexpr int32_t receivers = 4;
constexpr int32_t queues = (int32_t)0x80300000;
constexpr int32_t slots = (int32_t)0x80300400;

int32_t queue_of(int32_t index) { return queues + 0x20 * index; }

// An ordinary process-wide object, destroyed at exit: state a console thread
// reads as the game's threads read the host's registries.
std::vector<uint32_t> read_on_wake(256, 1);
std::atomic<uint32_t> sum{0};

class ProgramEnd : public test::ConsoleThreadsFixture {
protected:
    // One run: receivers that read the object on every wake, the idle loop,
    // and a host thread posting to them for the rest of the process.
    void run_and_end(int run) {
        osemu::start_thread_cleaner();
        for (int32_t i = 0; i < receivers; i++) {
            osemu::message_queue_create(rdram, queue_of(i), slots + 0x40 * i, 8);
        }
        osemu::thread_start(rdram, spawn(rdram, 100, 100, [](uint8_t* rdram) {
            osemu::thread_start(rdram, spawn(rdram, 0, 0, [](uint8_t* rdram) { pause_self(rdram); }));
            for (int32_t i = 0; i < receivers; i++) {
                osemu::thread_start(rdram, spawn(rdram, i + 1, 10 + i, [i](uint8_t* rdram) {
                    for (;;) {
                        osemu::message_receive(rdram, queue_of(i), 0, 1);
                        for (uint32_t value : read_on_wake) {
                            sum.fetch_add(value, std::memory_order_relaxed);
                        }
                    }
                }));
            }
        }));
        std::thread([] {
            for (uint32_t n = 0;; n++) {
                osemu::post_external_message(queue_of((int32_t)(n % receivers)), n, false, false);
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        }).detach();
        // The traffic flows; each run ends at another moment of it.
        while (sum.load() == 0) {
            std::this_thread::yield();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500 * (run % 7)));
        osemu::request_exit();
        osemu::join_thread_cleaner();
        if (!osemu::end_console_threads(5000)) {
            std::_Exit(3);
        }
        if (osemu::live_thread_count() != 0) {
            std::_Exit(4);
        }
        std::exit(0);
    }

    // A thread that runs on while the end begins hands over to one that has
    // already unwound: a waiting thread of lower priority, still in the run
    // queue, ends at the end's first wake-up while the running one has not
    // reached a wait yet.
    void hand_over_once_the_waiting_thread_unwound() {
        static std::atomic<bool> hand_over{false};
        osemu::start_thread_cleaner();
        osemu::thread_start(rdram, spawn(rdram, 100, 100, [](uint8_t* rdram) {
            osemu::thread_start(rdram, spawn(rdram, 1, 5, [](uint8_t*) {}));
            while (!hand_over.load()) {
                std::this_thread::yield();
            }
            osemu::thread_stop(rdram, 0);
        }));
        osemu::request_exit();
        osemu::join_thread_cleaner();
        std::atomic<bool> ended{false};
        std::thread ender([&ended] { ended = osemu::end_console_threads(5000); });
        while (osemu::live_thread_count() > 1) {
            std::this_thread::yield();
        }
        hand_over = true;
        ender.join();
        std::exit(ended && osemu::live_thread_count() == 0 ? 0 : 3);
    }
};

TEST_F(ProgramEnd, NoConsoleThreadRunsOnOnceTheProgramEnds) {
    for (int run = 0; run < 50; run++) {
        SCOPED_TRACE(run);
        EXPECT_EXIT(run_and_end(run), testing::ExitedWithCode(0), "");
    }
}

TEST_F(ProgramEnd, AHandoverToAThreadThatAlreadyUnwoundLetsTheEndGoOn) {
    EXPECT_EXIT(hand_over_once_the_waiting_thread_unwound(), testing::ExitedWithCode(0), "");
}

} // namespace osemu_program_end_test
