/*
 * These tests check what the thread report says about console threads that wait: which threads it
 * lists, which kind of wait and details it shows, and a hash that identifies the wait point. Most
 * tests run a scenario whose console threads block or record a wait by hand, then look up an entry
 * by thread address or take the last one. Helper functions build call chains that differ in one
 * chosen way, so that equal and unequal hashes can be compared. The last tests cover the report
 * callback, reached from a non-blocking receive or from the idle loop, and a hash made from a
 * function's address.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "osemu/messages.h"
#include "osemu/thread_report.h"
#include "osemu/threads.h"
#include "support/console_threads.h"

namespace thread_report_test {

using osemu::ThreadReportEntry;
using osemu::thread_start;

// The queues here have room for one message, a 4-byte slot each: queue_a uses slots and queue_b
// slots + 4. Received messages go to slots + 0x40, clear of both.
constexpr int32_t queue_a = (int32_t)0x80300000;
constexpr int32_t queue_b = (int32_t)0x80300040;
constexpr int32_t slots = (int32_t)0x80300100;

class ThreadReport : public test::ConsoleThreadsFixture {
protected:
    // Callback and switch are set through free functions, outside the fixture, so a test that left
    // them set would carry them into the next one.
    void TearDown() override {
        osemu::set_thread_report_callback(nullptr);
        osemu::set_thread_report_enabled(false);
        ConsoleThreadsFixture::TearDown();
    }

    // Returns a copy, because the report is local to this call. EXPECT_NE does not stop the test,
    // so a thread that is not listed yields a zeroed entry instead of a read through end().
    ThreadReportEntry entry_of(int32_t thread) {
        const auto report = osemu::get_thread_report(rdram);
        const auto found = std::find_if(report.begin(), report.end(),
                                        [&](const ThreadReportEntry& e) { return e.guest_thread == (uint32_t)thread; });
        EXPECT_NE(found, report.end());
        return found != report.end() ? *found : ThreadReportEntry{};
    }
};

// One call path for every receiver, so only the wait details tell them apart.
__attribute__((noinline)) void receive_blocking(uint8_t* rdram, int32_t queue) {
    osemu::message_receive(rdram, queue, 0, 1);
}

TEST_F(ThreadReport, WaitHashesTellWaitPointsApart) {
    static int32_t a = 0, b = 0;
    static uint64_t first_hash = 0;
    run_scenario([](uint8_t* rdram) {
        osemu::message_queue_create(rdram, queue_a, slots, 1);
        osemu::message_queue_create(rdram, queue_b, slots + 4, 1);
        auto receiver = [](int32_t queue) {
            return [queue](uint8_t* rdram) {
                for (;;) {
                    receive_blocking(rdram, queue);
                }
            };
        };
        // Both receivers outrank the reporting thread (20 against 10), so both are already blocked
        // in their receive when it takes the report.
        a = spawn(rdram, 1, 20, receiver(queue_a));
        b = spawn(rdram, 2, 20, receiver(queue_b));
        thread_start(rdram, a);
        thread_start(rdram, b);
        thread_start(rdram, spawn(rdram, 3, 10, [](uint8_t* rdram) {
            const auto report = osemu::get_thread_report(rdram);
            auto hash_of = [&](int32_t t) {
                return std::find_if(report.begin(), report.end(), [&](auto& e) { return e.guest_thread == (uint32_t)t; })->wait_hash;
            };
            first_hash = hash_of(a);
            EXPECT_NE(hash_of(a), hash_of(b));
            // Woken and blocked again at the same place on the same queue.
            osemu::message_send(rdram, queue_a, 1, 0);
        }));
    });
    // By now the first receiver has taken the message and blocked a second time, so this entry
    // describes a later wait than the one first_hash came from.
    const ThreadReportEntry entry = entry_of(a);
    EXPECT_EQ(entry.wait_hash, first_hash);
    EXPECT_EQ(entry.wait_kind, osemu::wait_receive);
    EXPECT_EQ(entry.id, 1);
    EXPECT_GT(entry.wait_frames, 0u);
    EXPECT_NE(entry.recomp_context, nullptr);
    EXPECT_EQ(entry.wait_details[0], (uint32_t)queue_a);
    EXPECT_EQ(entry.wait_details[2], 1u);
}

TEST_F(ThreadReport, AnnouncedWaitWinsOnceThenPlainKindsReturn) {
    run_scenario([](uint8_t* rdram) {
        thread_start(rdram, spawn(rdram, 1, 10, [](uint8_t* rdram) {
            osemu::UltraThreadContext* self = osemu::current_thread_context();
            // The announced details belong to the next recorded wait and override the kind passed
            // to it: the first record shows the receive although it names the run queue. That uses
            // them up, so the second record shows the run queue with zeroed details.
            osemu::set_thread_wait_details(osemu::wait_receive, 0x80001234, 0x80005678, 1);
            osemu::record_thread_wait(self, osemu::wait_run_queue);
            ThreadReportEntry entry = osemu::get_thread_report(rdram).back();
            EXPECT_EQ(entry.wait_kind, osemu::wait_receive);
            EXPECT_EQ(entry.wait_details[0], 0x80001234u);
            EXPECT_EQ(entry.wait_details[1], 0x80005678u);
            EXPECT_EQ(entry.wait_details[2], 1u);
            osemu::record_thread_wait(self, osemu::wait_run_queue);
            entry = osemu::get_thread_report(rdram).back();
            EXPECT_EQ(entry.wait_kind, osemu::wait_run_queue);
            EXPECT_EQ(entry.wait_details[0], 0u);
            EXPECT_EQ(entry.wait_details[2], 0u);
        }));
    });
}

TEST_F(ThreadReport, DestroyedThreadLeavesTheReportAtOnceAndRelinkingRestoresOne) {
    run_scenario([](uint8_t* rdram) {
        const int32_t victim = spawn(rdram, 1, 5, [](uint8_t*) {});
        const int32_t kept = spawn(rdram, 2, 5, [](uint8_t*) {});
        // Neither thread has been started: being created is enough to be listed. Each is listed
        // only while its record leads to its context, which destroying it or overwriting the words
        // at 0x20 breaks.
        thread_start(rdram, spawn(rdram, 3, 10, [victim, kept](uint8_t* rdram) {
            auto listed = [rdram](int32_t t) {
                const auto report = osemu::get_thread_report(rdram);
                return std::any_of(report.begin(), report.end(), [&](auto& e) { return e.guest_thread == (uint32_t)t; });
            };
            EXPECT_TRUE(listed(victim));
            osemu::thread_destroy(rdram, victim);
            EXPECT_FALSE(listed(victim));

            // Console memory replaced by a state of another run.
            game::write_u64(rdram, kept + 0x20, 0x0123456789ABCDEF);
            EXPECT_FALSE(listed(kept));
            osemu::relink_thread_context(rdram, kept);
            osemu::relink_thread_context(rdram, (int32_t)0x80555550); // nobody's: no effect
            EXPECT_TRUE(listed(kept));
            osemu::thread_destroy(rdram, kept);
        }));
    });
}

// Call chains for recording a wait: they share their inner frames and differ
// only in one return address further up, at the same stack depth, or in depth,
// or pass a frame that sizes itself at run time.
volatile int chain_sink = 0;

// The volatile write after the call keeps it from being compiled as a tail call, which would drop
// this frame from the chain. The helpers below do the same.
__attribute__((noinline)) void record_here() {
    osemu::record_thread_wait(osemu::current_thread_context(), osemu::wait_run_queue);
    chain_sink = chain_sink + 1;
}

__attribute__((noinline)) void record_below() {
    record_here();
    chain_sink = chain_sink + 1;
}

// The branches add different amounts so that the compiler cannot merge them into one call. Each
// call then leaves its own return address, the only difference between the two chains.
__attribute__((noinline)) void record_from_site(bool first) {
    if (first) {
        record_below();
        chain_sink = chain_sink + 1;
    } else {
        record_below();
        chain_sink = chain_sink + 2;
    }
}

// Leaves depth + 1 frames of itself on the stack: a depth of 2 gives the calls for 2, 1 and 0,
// then record_below.
__attribute__((noinline)) void record_at_depth(int depth) {
    if (depth > 0) {
        record_at_depth(depth - 1);
    } else {
        record_below();
    }
    chain_sink = chain_sink + 1;
}

// The size of this frame is known only at run time, so the caller's frame cannot be found at a
// fixed distance. Writing to scratch and reading it back through a volatile pointer keeps the
// allocation in use.
__attribute__((noinline)) void record_past_sized_frame(int bytes, bool first) {
    auto* scratch = static_cast<volatile char*>(__builtin_alloca(bytes));
    scratch[0] = 1;
    record_from_site(first);
    chain_sink = chain_sink + scratch[0];
}

void from_site(int first, int) {
    record_from_site(first != 0);
}

void at_depth(int depth, int) {
    record_at_depth(depth);
}

void past_sized_frame(int first, int round) {
    // Rounds 0, 1 and 2 allocate 16, 64 and 112 bytes. The stack distance changes from round to
    // round while the return addresses stay the same, and the hash must not change with it.
    record_past_sized_frame(16 + 48 * round, first != 0);
}

TEST_F(ThreadReport, RepeatedWaitsHashAlikeWhereverTheirChainsDiffer) {
    struct Case {
        const char* name;
        void (*record)(int argument, int round);
        int argument;
    };
    // More chains than a thread keeps, in turn, so every case's first wait of
    // a round is unwound in full and its second is the chain found again.
    static const Case cases[] = {
        {"first site", from_site, 1},
        {"second site", from_site, 0},
        {"depth 1", at_depth, 1},
        {"depth 2", at_depth, 2},
        {"depth 3", at_depth, 3},
        {"depth 5", at_depth, 5},
        {"depth 8", at_depth, 8},
        {"depth 13", at_depth, 13},
        {"depth 21", at_depth, 21},
        {"sized frame, first site", past_sized_frame, 1},
        {"sized frame, second site", past_sized_frame, 0},
    };
    constexpr size_t count = std::size(cases);
    constexpr int rounds = 3;
    // Indexed by round, case and repeat. It is static so that the console thread's lambda can fill
    // it without a capture and the test body can read it afterwards.
    static ThreadReportEntry seen[rounds][count][2];
    run_scenario([](uint8_t* rdram) {
        thread_start(rdram, spawn(rdram, 1, 10, [](uint8_t* rdram) {
            for (int round = 0; round < rounds; round++) {
                for (size_t i = 0; i < count; i++) {
                    for (ThreadReportEntry& entry : seen[round][i]) {
                        cases[i].record(cases[i].argument, round);
                        entry = osemu::get_thread_report(rdram).back();
                    }
                }
            }
        }));
    });
    // The first wait of round 0 is the reference: all six readings of a case must match it, and
    // each pair of different cases must differ in it.
    const auto& first = seen[0];
    for (size_t i = 0; i < count; i++) {
        SCOPED_TRACE(cases[i].name);
        for (int round = 0; round < rounds; round++) {
            for (const ThreadReportEntry& entry : seen[round][i]) {
                EXPECT_EQ(entry.wait_hash, first[i][0].wait_hash);
                EXPECT_EQ(entry.wait_frames, first[i][0].wait_frames);
            }
        }
        for (size_t j = 0; j < i; j++) {
            EXPECT_NE(first[j][0].wait_hash, first[i][0].wait_hash) << "the same as " << cases[j].name;
        }
    }
    // Depth shows in the frame count.
    EXPECT_EQ(first[3][0].wait_frames, first[2][0].wait_frames + 1);
}

std::atomic<int> callbacks{0};

TEST_F(ThreadReport, HooksRunTheCallbackOnlyWhenTheGameIsIdle) {
    osemu::set_thread_report_callback([](uint8_t*) { callbacks++; });
    // This test does not use run_scenario, so the semaphore holds the test thread until the
    // console thread has made its checks.
    static std::binary_semaphore done{0};
    osemu::message_queue_create(rdram, queue_a, slots, 1);
    // Started from the test thread, it runs with an empty run queue.
    thread_start(rdram, spawn(rdram, 1, 10, [](uint8_t* rdram) {
        osemu::message_receive(rdram, queue_a, 0, 0); // reporting disabled
        EXPECT_EQ(callbacks.load(), 0);
        osemu::set_thread_report_enabled(true);
        // The receive's queue, message pointer and flags, each in its place.
        constexpr int32_t out = slots + 0x40;
        // The queue is empty and flag 0 means no waiting, so the receive returns at once, but with
        // reporting on and no other thread ready it runs the callback first.
        osemu::message_receive(rdram, queue_a, out, 0);
        EXPECT_EQ(callbacks.load(), 1);
        const ThreadReportEntry entry = osemu::get_thread_report(rdram).back();
        EXPECT_EQ(entry.wait_kind, osemu::wait_receive_hook);
        EXPECT_EQ((std::vector<uint32_t>(entry.wait_details, entry.wait_details + 3)),
                  (std::vector<uint32_t>{(uint32_t)queue_a, (uint32_t)out, 0}));
        // At priority 5 the new thread does not preempt this one at 10. It stays ready in the run
        // queue, so the game no longer counts as idle and the count stays at 1.
        thread_start(rdram, spawn(rdram, 2, 5, [](uint8_t*) { park(); }));
        osemu::message_receive(rdram, queue_a, 0, 0); // another thread is ready
        EXPECT_EQ(callbacks.load(), 1);
        done.release();
        park();
    }));
    done.acquire();
}

// The idle loop reports: with every other thread waiting, pause_self
// records the idle wait on its own thread and runs the callback there; the
// callback's message then wakes the waiting thread.
TEST_F(ThreadReport, TheIdleLoopRecordsItsWaitAndRunsTheCallback) {
    static int32_t idler = 0;
    static std::atomic<int> idle_calls{0};
    static int32_t seen_on = 0;
    static ThreadReportEntry seen{};
    run_scenario([](uint8_t* rdram) {
        osemu::message_queue_create(rdram, queue_a, slots, 1);
        // Priority 1 lets the idle loop run only once the receiver at 20 has blocked.
        idler = spawn(rdram, 7, 1, [](uint8_t* rdram) { pause_self(rdram); });
        thread_start(rdram, idler);
        thread_start(rdram, spawn(rdram, 2, 20, [](uint8_t* rdram) {
            osemu::set_thread_report_callback([](uint8_t* rdram) {
                // The idle loop may run the callback more than once. Only the first call records
                // what it saw and posts the message, so the trace holds a single 42.
                if (idle_calls++ != 0) return;
                seen_on = osemu::get_thread_self();
                for (const ThreadReportEntry& e : osemu::get_thread_report(rdram)) {
                    if (e.guest_thread == (uint32_t)idler) seen = e;
                }
                osemu::enqueue_external_message(queue_a, 42, false, osemu::MessageKind::vi);
            });
            // Reporting is switched on before the blocking receive, since that receive is what
            // hands control to the idle loop.
            osemu::set_thread_report_enabled(true);
            osemu::message_receive(rdram, queue_a, (int32_t)(slots + 0x40), 1);
            mark(rdram, game::read_s32(rdram, slots + 0x40));
            osemu::set_thread_report_enabled(false);
            osemu::thread_destroy(rdram, idler);
        }));
    });
    EXPECT_EQ(trace(), (std::vector<int32_t>{42}));
    EXPECT_GE(idle_calls.load(), 1);
    EXPECT_EQ(seen_on, idler) << "on the idle thread";
    EXPECT_EQ(seen.wait_kind, osemu::wait_idle);
    EXPECT_EQ((std::vector<uint32_t>(seen.wait_details, seen.wait_details + 3)), (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_GT(seen.wait_frames, 0u);
}

// The function's address takes part in the hash: the same function gives the same value twice, and
// a different function gives another.
TEST(BuildLayoutHash, StableForOneBuildAndNamesTheCallersFunction) {
    const uint64_t hash = osemu::build_layout_hash(reinterpret_cast<const void*>(&receive_blocking));
    EXPECT_EQ(osemu::build_layout_hash(reinterpret_cast<const void*>(&receive_blocking)), hash);
    EXPECT_NE(osemu::build_layout_hash(reinterpret_cast<const void*>(&osemu::get_thread_report)), hash);
}

} // namespace thread_report_test
