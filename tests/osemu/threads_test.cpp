#include <gtest/gtest.h>

#include <dirent.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/crash_handler.h"
#include "platform/thread.h"

#include "osemu/messages.h"
#include "osemu/thread_report.h"
#include "osemu/threads.h"
#include "support/console_threads.h"
#include "support/faults.h"
#include "support/temp_folder.h"

namespace osemu_threads_test {

using osemu::thread_start;
using test::ConsoleThreadsFixture;
using Ids = std::vector<int32_t>;

constexpr int32_t queue = (int32_t)0x80300000;
constexpr int32_t slots = (int32_t)0x80300100;

class Scheduling : public ConsoleThreadsFixture {};

// One cleaner for the whole process.
void ensure_thread_cleaner() {
    static std::once_flag started;
    std::call_once(started, osemu::start_thread_cleaner);
}

TEST_F(Scheduling, EqualPrioritiesRunNewestFirst) {
    run_scenario([](uint8_t* rdram) {
        const int32_t a = spawn(rdram, 1, 10, [](uint8_t* rdram) { mark(rdram, 1); });
        const int32_t b = spawn(rdram, 2, 10, [](uint8_t* rdram) { mark(rdram, 2); });
        thread_start(rdram, a);
        thread_start(rdram, b);
    });
    EXPECT_EQ(trace(), (Ids{2, 1}));
}

// A thread started from a running one runs at once only when it outranks it;
// the preempted thread then runs before the other ready threads of its level.
TEST_F(Scheduling, StartPreemptsOnlyAHigherPriority) {
    struct Case {
        int32_t started_priority;
        Ids expected;
    };
    for (const Case& c : {Case{20, {1, 2, 3, 4}}, Case{10, {1, 3, 2, 4}}}) {
        SCOPED_TRACE(c.started_priority);
        write_u32(trace_base, 0);
        run_scenario([c](uint8_t* rdram) {
            const int32_t other = spawn(rdram, 4, 10, [](uint8_t* rdram) { mark(rdram, 4); });
            thread_start(rdram, spawn(rdram, 1, 10, [c, other](uint8_t* rdram) {
                thread_start(rdram, other);
                mark(rdram, 1);
                thread_start(rdram, spawn(rdram, 2, c.started_priority, [](uint8_t* rdram) { mark(rdram, 2); }));
                mark(rdram, 3);
            }));
        });
        EXPECT_EQ(trace(), c.expected);
    }
}

TEST_F(Scheduling, PriorityChangesSwitchOnlyWhenTheOrderChanges) {
    run_scenario([](uint8_t* rdram) {
        thread_start(rdram, spawn(rdram, 1, 30, [](uint8_t* rdram) {
            thread_start(rdram, spawn(rdram, 2, 20, [](uint8_t* rdram) { mark(rdram, 3); }));
            mark(rdram, 1);
            osemu::thread_set_priority(rdram, 0, 30);
            EXPECT_EQ(osemu::thread_get_priority(rdram, 0), 30);
            mark(rdram, 2);
            osemu::thread_set_priority(rdram, 0, 10);
            mark(rdram, 4);
        }));
    });
    EXPECT_EQ(trace(), (Ids{1, 2, 3, 4}));
}

// Setting a ready thread's priority to the value it has changes nothing: it
// is not taken out and put back ahead of the threads of its own priority.
TEST_F(Scheduling, SettingTheCurrentPriorityKeepsTheRunQueueOrder) {
    run_scenario([](uint8_t* rdram) {
        const int32_t earlier = spawn(rdram, 1, 10, [](uint8_t* rdram) { mark(rdram, 1); });
        thread_start(rdram, earlier);
        thread_start(rdram, spawn(rdram, 2, 10, [](uint8_t* rdram) { mark(rdram, 2); }));
        osemu::thread_set_priority(rdram, earlier, 10);
    });
    EXPECT_EQ(trace(), (Ids{2, 1}));
}

TEST_F(Scheduling, RaisingAWaiterResortsItInsideTheWaiterList) {
    run_scenario([](uint8_t* rdram) {
        osemu::message_queue_create(rdram, queue, slots, 1);
        thread_start(rdram, spawn(rdram, 9, 10, [](uint8_t* rdram) {
            auto receiver = [](int32_t id) {
                return [id](uint8_t* rdram) {
                    osemu::message_receive(rdram, queue, 0, 1);
                    mark(rdram, id);
                };
            };
            const int32_t low = spawn(rdram, 1, 20, receiver(1));
            thread_start(rdram, low);
            thread_start(rdram, spawn(rdram, 2, 30, receiver(2)));
            osemu::thread_set_priority(rdram, low, 40);
            // Still waiting for a message, now first in line.
            EXPECT_EQ(game::read_u32(rdram, low + 0x08), (uint32_t)queue);
            EXPECT_EQ(osemu::thread_queue_peek(rdram, queue), low);
            osemu::message_send(rdram, queue, 0, 1);
            osemu::message_send(rdram, queue, 0, 1);
            mark(rdram, 3);
        }));
    });
    EXPECT_EQ(trace(), (Ids{1, 2, 3}));
}

TEST_F(Scheduling, StoppedThreadSleepsUntilStartedAgain) {
    run_scenario([](uint8_t* rdram) {
        const int32_t stopper = spawn(rdram, 1, 20, [](uint8_t* rdram) {
            mark(rdram, 1);
            osemu::thread_stop(rdram, 0);
            mark(rdram, 3);
        });
        const int32_t starter = spawn(rdram, 2, 10, [stopper](uint8_t* rdram) {
            mark(rdram, 2);
            osemu::thread_stop(rdram, stopper); // another thread: no effect
            // Raising a stopped thread has no queue to re-sort it in.
            osemu::thread_set_priority(rdram, stopper, 5);
            osemu::thread_set_priority(rdram, stopper, 20);
            thread_start(rdram, stopper);
            mark(rdram, 4);
        });
        thread_start(rdram, starter);
        thread_start(rdram, stopper);
    });
    EXPECT_EQ(trace(), (Ids{1, 2, 3, 4}));
}

TEST_F(Scheduling, SelfDestroyedThreadHandsOverAndEnds) {
    static int32_t self = 0;
    run_scenario([](uint8_t* rdram) {
        thread_start(rdram, spawn(rdram, 2, 10, [](uint8_t* rdram) { mark(rdram, 2); }));
        self = spawn(rdram, 1, 20, [](uint8_t* rdram) {
            mark(rdram, 1);
            osemu::thread_destroy(rdram, 0);
            mark(rdram, -1);
        });
        thread_start(rdram, self);
    });
    EXPECT_EQ(trace(), (Ids{1, 2}));
    EXPECT_EQ(read_u64(self + 0x20), 0u);
}

TEST_F(Scheduling, DestroyedWaiterNeverRunsAgain) {
    ensure_thread_cleaner();
    constexpr int32_t current_thread_word = (int32_t)0x80300200;
    osemu::set_running_thread_address(current_thread_word);
    static int32_t waiter = 0;
    run_scenario([](uint8_t* rdram) {
        osemu::message_queue_create(rdram, queue, slots, 1);
        thread_start(rdram, spawn(rdram, 2, 10, [](uint8_t* rdram) {
            waiter = spawn(rdram, 1, 20, [](uint8_t* rdram) {
                osemu::message_receive(rdram, queue, 0, 1);
                mark(rdram, 1);
            });
            thread_start(rdram, waiter);
            const size_t live = osemu::live_thread_count();
            osemu::thread_destroy(rdram, waiter);
            EXPECT_EQ(game::read_u32(rdram, queue), 0u) << "left the waiter list";
            EXPECT_EQ(game::read_u64(rdram, waiter + 0x20), 0u) << "no context any more";
            EXPECT_EQ(osemu::message_send(rdram, queue, 7, 0), 0);
            mark(rdram, 2);
            // Its host thread ends by itself; nothing else is resumed.
            while (osemu::live_thread_count() == live) {
                std::this_thread::yield();
            }
            EXPECT_EQ(game::read_s32(rdram, current_thread_word), osemu::get_thread_self());
        }));
    });
    osemu::set_running_thread_address(0);
    EXPECT_EQ(trace(), (Ids{2}));
    EXPECT_EQ(read_u32(queue + 0x08), 1u) << "the message stays in the queue";
}

TEST_F(Scheduling, ResumedThreadIsNamedInTheCurrentThreadWord) {
    constexpr int32_t current_thread_word = (int32_t)0x80300200;
    osemu::set_running_thread_address(current_thread_word);
    run_scenario([](uint8_t* rdram) {
        thread_start(rdram, spawn(rdram, -7, 10, [](uint8_t* rdram) {
            EXPECT_EQ(game::read_s32(rdram, current_thread_word), osemu::get_thread_self());
            EXPECT_EQ(osemu::thread_get_id(rdram, 0), -7);
            EXPECT_EQ(platform::current_thread_name(), "Game Thread -7");
        }));
    });
    osemu::set_running_thread_address(0);
}

// The registers a thread function starts with, as it saw them.
std::atomic<uint64_t> started_a0{0};
std::atomic<uint64_t> started_sp{0};
void record_start_registers(uint8_t*, recomp_context* ctx) {
    started_a0 = ctx->r4;
    started_sp = ctx->r29;
}

// A thread function starts with its argument in a0 and its stack in sp held
// as every 32-bit console value is, sign-extended: a console address handed
// as the argument is an address translated code can use.
TEST_F(Scheduling, TheArgumentAndTheStackReachTheThreadSignExtended) {
    constexpr uint32_t entry = 0x80000500;
    enter(entry, &record_start_registers);
    run_scenario([](uint8_t* rdram) {
        constexpr int32_t record = (int32_t)0x80280000;
        osemu::thread_create(rdram, record, 7, entry, 0x80123456, 0x80401000, 50);
        thread_start(rdram, record);
    });
    EXPECT_EQ(started_a0.load(), 0xFFFFFFFF80123456ull);
    EXPECT_EQ(started_sp.load(), 0xFFFFFFFF80400FF0ull);
}

size_t host_thread_count() {
    size_t count = 0;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* entry = readdir(tasks)) {
        count += entry->d_name[0] != '.';
    }
    closedir(tasks);
    return count;
}

TEST_F(Scheduling, FinishedThreadsLeaveNoHostThreadsOnceCleaned) {
    ensure_thread_cleaner();
    const size_t threads_before = host_thread_count();
    const size_t live_before = osemu::live_thread_count();
    run_scenario([](uint8_t* rdram) {
        for (int32_t i = 0; i < 200; i++) {
            thread_start(rdram, spawn(rdram, 1000 + i, 50, [](uint8_t* rdram) { mark(rdram, 1); }));
        }
    });
    EXPECT_EQ(trace().size(), 200u);
    // Left: the scenario's parked idle thread only (threads of earlier tests
    // may end meanwhile, hence the upper bounds).
    while (osemu::live_thread_count() > live_before + 1) {
        std::this_thread::yield();
    }
    // The cleaner joins a finished thread's host thread after it stops
    // counting as live: give the last of them a moment to go.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (host_thread_count() > threads_before + 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_LE(host_thread_count(), threads_before + 1);
}

// A host thread with no console thread of its own has no turn to wait for.
TEST_F(Scheduling, OnlyAConsoleThreadWaitsForItsTurn) {
    EXPECT_THROW(osemu::run_next_thread_and_wait(rdram), std::runtime_error);
    EXPECT_THROW(osemu::resume_thread_and_wait(rdram, (int32_t)records), std::runtime_error);
}

TEST(NativeThreadPriority, OnlyTheFiveClassesAreAccepted) {
    for (int accepted : {0, 1, 2, 3, 4}) {
        EXPECT_NO_THROW(osemu::set_native_thread_priority(accepted));
    }
    for (int refused : {-1, 5}) {
        EXPECT_THROW(osemu::set_native_thread_priority(refused), std::runtime_error);
    }
}

class SchedulingDeathTest : public ConsoleThreadsFixture {};

TEST_F(SchedulingDeathTest, NoThreadLeftToRunEndsTheProgram) {
    EXPECT_EXIT(
        {
            osemu::thread_start(rdram, spawn(rdram, 1, 10, [](uint8_t*) {}));
            park();
        },
        testing::ExitedWithCode(1), "No threads left to run!\nExiting with exit status '1'");
}

// Each console thread has a spare stack for the fault report of its own.
TEST_F(SchedulingDeathTest, StackOverflowOnAConsoleThreadIsReported) {
    test::TempFolder folder;
    static std::atomic<uint8_t*> no_console_memory{nullptr};
    EXPECT_EXIT(
        {
            platform::install_crash_handler(folder / "crash.log", &no_console_memory);
            osemu::thread_start(rdram, spawn(rdram, 1, 10, [](uint8_t*) { test::overflow_the_stack(); }));
            park();
        },
        testing::KilledBySignal(SIGSEGV),
        "^\\[host\\] exception 0xC0000005 \\(SIGSEGV, a bad memory access to 0x[0-9a-f]+\\) at ");
}

// The record's context words are the game's memory: what the game wrote there
// is checked, never followed.
TEST_F(SchedulingDeathTest, OverwrittenContextWordsAreRefused) {
    EXPECT_EXIT(
        {
            const int32_t thread = spawn(rdram, 1, 10, [](uint8_t*) {});
            write_u32(thread + 0x24, read_u32(thread + 0x24) + 1); // a stale generation
            osemu::thread_start(rdram, thread);
        },
        testing::ExitedWithCode(1), "The console thread at 0x801[0-9A-F]+ has no host thread to resume\nExiting with exit status '1'");
}

// At shut-down the idle loop ends its thread, and the last thread ends quietly.
TEST_F(SchedulingDeathTest, IdleLoopEndsAtExit) {
    EXPECT_EXIT(
        {
            osemu::message_queue_create(rdram, queue, slots, 1);
            osemu::thread_start(rdram, spawn(rdram, 1, 10, [](uint8_t* rdram) { pause_self(rdram); }));
            osemu::request_exit();
            osemu::post_external_message(queue, 1, false, false);
            while (!osemu::get_thread_report(rdram).empty()) {
                std::this_thread::yield();
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace osemu_threads_test
