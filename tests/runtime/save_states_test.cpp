#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "osemu/audio.h"
#include "osemu/callbacks.h"
#include "osemu/clock.h"
#include "osemu/events.h"
#include "osemu/lockstep.h"
#include "osemu/messages.h"
#include "osemu/thread_report.h"
#include "recomp/overlays.h"
#include "recomp/pi.h"
#include "recomp/save_states.h"
#include "support/console_threads.h"
#include "support/manual_clock.h"

namespace save_states_test {

using namespace std::chrono_literals;

// ---------------------------------------------------------------------------
// Parsing, on states built byte by byte.

struct StateBytes {
    std::vector<uint8_t> bytes;

    template <typename T>
    StateBytes& put(T value) {
        for (size_t i = 0; i < sizeof(T); i++) bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
        return *this;
    }
    StateBytes& fill(size_t count, uint8_t value = 0) {
        bytes.insert(bytes.end(), count, value);
        return *this;
    }
    StateBytes& magic() {
        bytes.insert(bytes.end(), {'R', 'C', 'S', 'T'});
        return *this;
    }
};

// A little-endian field of a state.
uint64_t field(const uint8_t* bytes, int size) {
    uint64_t value = 0;
    for (int i = 0; i < size; i++) value |= uint64_t{bytes[i]} << (8 * i);
    return value;
}

struct StateShape {
    uint32_t version = 5;
    uint32_t context_flag = 1;
    uint32_t timer = 0x80100000;
    uint32_t vi_mode = 0x80200000;
    uint32_t ram_size = 0x800000;
    size_t ram_bytes = 0x800000;
};

// One thread with a register block, one thread without, one timer.
std::vector<uint8_t> make_state(const StateShape& shape) {
    StateBytes s;
    s.magic().put<uint32_t>(shape.version).put<uint64_t>(0x1122334455667788).put<uint32_t>(2);
    s.put<uint32_t>(0x80100100).put<uint32_t>(7).put<uint64_t>(0xAAAA).put<uint64_t>(0xBBBB).put<uint32_t>(3);
    s.put<uint32_t>(shape.context_flag);
    if (shape.context_flag != 0) s.fill(recomp::saved_context_size, 0x5A);
    s.put<uint32_t>(0x80100200).put<uint32_t>(8).put<uint64_t>(1).put<uint64_t>(2).put<uint32_t>(0).put<uint32_t>(0);
    s.put<int64_t>(-5).put<uint64_t>(99).put<uint32_t>(1).put<uint32_t>(shape.timer);
    s.put<uint32_t>(shape.vi_mode).fill(24).put<uint32_t>(0).fill(100 - 32);
    s.put<uint32_t>(44100).put<uint64_t>(0x1234).put<int64_t>(-77); // the audio interface
    if (shape.version >= 5) s.put<int64_t>(10'316'666'666).put<uint64_t>(620); // the lockstep clock
    s.put<uint32_t>(shape.ram_size).fill(shape.ram_bytes, 0xC3);
    return s.bytes;
}

TEST(SaveStateParse, AcceptsTheLayoutAndIgnoresTrailingBytes) {
    std::vector<uint8_t> bytes = make_state({.context_flag = 7});  // any nonzero flag means a block follows
    bytes.insert(bytes.end(), {1, 2, 3});
    recomp::ParsedSaveState state;
    std::string error;
    ASSERT_TRUE(recomp::parse_save_state(bytes, state, error)) << error;
    EXPECT_EQ(state.build_layout, 0x1122334455667788u);
    ASSERT_EQ(state.threads.size(), 2u);
    EXPECT_EQ(state.threads[0].guest_thread, 0x80100100u);
    EXPECT_EQ(state.threads[0].id, 7u);
    EXPECT_EQ(state.threads[0].wait_point, 0xAAAAu);
    EXPECT_EQ(state.threads[0].fingerprint, 0xBBBBu);
    EXPECT_EQ(state.threads[0].wait_frames, 3u);
    EXPECT_TRUE(state.threads[0].has_context);
    EXPECT_EQ(state.threads[0].context[535], 0x5A);
    EXPECT_FALSE(state.threads[1].has_context);
    EXPECT_EQ(state.count, -5);
    EXPECT_EQ(state.time_base, 99u);
    EXPECT_EQ(state.timers, std::vector<uint32_t>{0x80100000});
    EXPECT_EQ(state.ai.frequency, 44100u);
    EXPECT_EQ(state.ai.queued_bytes, 0x1234u);
    EXPECT_EQ(state.ai.drained_ago, -77);
    EXPECT_EQ(state.lockstep_time, 10'316'666'666);
    EXPECT_EQ(state.retrace_total, 620u);
    EXPECT_EQ(state.ram_size, 0x800000u);
    EXPECT_EQ(state.ram, bytes.data() + bytes.size() - 3 - 0x800000) << "the RAM is not copied";
}

// A state of the layout before the lockstep clock was kept still loads, with
// no clock to set back.
TEST(SaveStateParse, TheLayoutWithoutTheLockstepClockStillReads) {
    const std::vector<uint8_t> bytes = make_state({.version = 4});
    recomp::ParsedSaveState state;
    std::string error;
    ASSERT_TRUE(recomp::parse_save_state(bytes, state, error)) << error;
    EXPECT_EQ(state.ai.drained_ago, -77);
    EXPECT_EQ(state.lockstep_time, -1);
    EXPECT_EQ(state.ram, bytes.data() + bytes.size() - 0x800000);
}

TEST(SaveStateParse, RefusalsName_TheReason) {
    const std::string damaged = "it's cut short or damaged";
    auto with = [](std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> patch) {
        std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<ptrdiff_t>(at));
        return bytes;
    };
    const std::vector<uint8_t> good = make_state({});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string reason;
    } cases[] = {
        {"nothing", {}, "it isn't a save state"},
        {"three bytes", {'R', 'C', 'S'}, "it isn't a save state"},
        {"another magic", with(good, 0, {'R', 'C', 'S', 'X'}), "it isn't a save state"},
        {"bare magic", {'R', 'C', 'S', 'T'}, "it was saved by another version of the program (its layout is 0)"},
        {"version 2", make_state({.version = 2}), "it was saved by another version of the program (its layout is 2)"},
        {"ends inside the RAM", make_state({.ram_bytes = 0x7FFFFF}), damaged},
        {"ends inside a register block", std::vector<uint8_t>(good.begin(), good.begin() + 100), damaged},
        {"other RAM size", make_state({.ram_size = 0x400000, .ram_bytes = 0x400000}), damaged},
        // A count no file of this size could hold, refused without reserving for it.
        {"huge thread count", with(std::vector<uint8_t>(good.begin(), good.begin() + 64), 16, {0xFF, 0xFF, 0xFF, 0xFF}),
         damaged},
        {"huge timer count", with(good, 20 + 32 + 536 + 32 + 16, {0xFF, 0xFF, 0xFF, 0x7F}), damaged},
        {"timer outside RAM", make_state({.timer = 0x80800000}), damaged},
        {"timer on no console address", make_state({.timer = 0x00001000}), damaged},
        {"video mode outside RAM", make_state({.vi_mode = 0x807FFFC0}), damaged},
        {"video mode in the hardware registers", make_state({.vi_mode = 0xA4400000}), damaged},
    };
    for (const Case& c : cases) {
        recomp::ParsedSaveState state;
        std::string error;
        EXPECT_FALSE(recomp::parse_save_state(c.bytes, state, error)) << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
        EXPECT_EQ(recomp::describe_state_threads(c.bytes), c.reason + "\n") << c.what;
        EXPECT_FALSE(recomp::is_save_state_compatible(c.bytes)) << c.what;
    }
}

TEST(SaveStateParse, DescribesTheStoredThreads) {
    EXPECT_EQ(recomp::describe_state_threads(make_state({})),
              "state's thread 7 (0x80100100): waits at 000000000000AAAA (3 frames), in the game's code at 000000000000BBBB\n"
              "state's thread 8 (0x80100200): waits at 0000000000000001 (0 frames), in the game's code at 0000000000000002\n");
    EXPECT_FALSE(recomp::is_save_state_compatible(make_state({}))) << "another build's layout value";
}

// ---------------------------------------------------------------------------
// Writing and loading in a running game: two threads wait on queues while a
// third, at an idle point, saves and loads.

constexpr int32_t queue_a = (int32_t)0x80300000;
constexpr int32_t queue_b = (int32_t)0x80300040;
constexpr int32_t slots = (int32_t)0x80300100;

class SaveStates : public test::ConsoleThreadsFixture {
protected:
    void SetUp() override {
        ConsoleThreadsFixture::SetUp();
        osemu::set_host_clock(&clock);
    }
    void TearDown() override {
        osemu::set_host_clock(nullptr);
        ConsoleThreadsFixture::TearDown();
    }

    // Starts the two waiting threads, then runs `check` on a thread of lower
    // priority, which runs only once both wait.
    void run_with_waiting_threads(Body check) {
        run_scenario([check](uint8_t* rdram) {
            osemu::message_queue_create(rdram, queue_a, slots, 1);
            osemu::message_queue_create(rdram, queue_b, slots + 4, 1);
            for (int32_t k = 0; k < 2; k++) {
                const int32_t queue = k == 0 ? queue_a : queue_b;
                osemu::thread_start(rdram, spawn(rdram, 1 + k, 20, [queue](uint8_t* rdram) {
                    for (;;) osemu::message_receive(rdram, queue, 0, 1);
                }));
            }
            // The check stands where the game's idle thread reports: nothing
            // else ready to run. The scene's own idle thread steps out of the
            // run queue meanwhile.
            osemu::thread_start(rdram, spawn(rdram, 3, 10, [check](uint8_t* rdram) {
                const int32_t idle = osemu::thread_queue_pop(rdram, osemu::running_queue_id);
                ASSERT_TRUE(osemu::thread_queue_empty(rdram, osemu::running_queue_id));
                check(rdram);
                osemu::thread_queue_insert(rdram, osemu::running_queue_id, idle);
            }));
        });
    }

    static recomp_context* context_of(uint8_t* rdram, uint32_t id) {
        for (const auto& entry : osemu::get_thread_report(rdram)) {
            if (entry.id == static_cast<int32_t>(id)) return entry.recomp_context;
        }
        return nullptr;
    }

    // The game's code for the fingerprint walks: one section at 0x15000000
    // from cartridge offset 0x1000; the threads still to run keep their body.
    static void load_walk_section(CodeSectionEntry* row) {
        recomp_func_t* const bodies = get_function(body_vram);
        recomp::overlays::register_overlays({row, 1, 1}, {nullptr, 0});
        recomp::overlays::reset_code_sections();
        recomp::overlays::load_section_at(0, 0x15000000);
        recomp::overlays::add_loaded_function(body_vram, bodies);
    }

    static inline test::ManualClock clock;
};

// The host's audio queue, as the save state takes and gives it back.
struct FakeAudioQueue {
    static inline uint64_t bytes = 0;
    static inline int64_t drained_ago = 0;
    static void save(uint64_t& b, int64_t& d) { b = bytes, d = drained_ago; }
    static void load(uint64_t b, int64_t d) { bytes = b, drained_ago = d; }
    static uint32_t frames() { return 300; }
};

TEST_F(SaveStates, LoadRestoresMemoryContextsAndClock) {
    osemu::set_callbacks({}, {}, {.get_frames_remaining = FakeAudioQueue::frames,
                                  .save_queue = FakeAudioQueue::save,
                                  .load_queue = FakeAudioQueue::load}, {}, {}, {},
                         {}, {});
    run_with_waiting_threads([](uint8_t* rdram) {
        osemu::ai_set_frequency(32000);
        FakeAudioQueue::bytes = 0x2E00;
        FakeAudioQueue::drained_ago = 1'234'567;
        game::write_u32(rdram, 0x80400000, 0x12345678);
        recomp_context* waiting = context_of(rdram, 1);
        ASSERT_NE(waiting, nullptr);
        waiting->r16 = 0x1111;
        waiting->f20.u64 = 0x4000000000000000;
        waiting->hi = 77;
        waiting->lo = 0x2222;
        // Bits beside FR, which stays as the thread has it.
        waiting->cop0_status = (waiting->cop0_status & 0x04000000) | 0x2000FF00;
        const uint32_t status = waiting->cop0_status;
        const uint64_t count = osemu::get_count();

        std::vector<uint8_t> state;
        std::string error;
        ASSERT_TRUE(recomp::write_save_state(rdram, state, error)) << error;
        EXPECT_TRUE(recomp::is_save_state_compatible(state));
        EXPECT_GT(state.size(), 0x800000u);
        // The register block lies as the file's layout gives it, so that a
        // state of another build of the program comes back field by field.
        recomp::ParsedSaveState parsed;
        ASSERT_TRUE(recomp::parse_save_state(state, parsed, error)) << error;
        const auto saved = std::find_if(parsed.threads.begin(), parsed.threads.end(),
                                        [](const recomp::SavedThread& thread) { return thread.id == 1; });
        ASSERT_NE(saved, parsed.threads.end());
        ASSERT_TRUE(saved->has_context);
        const uint8_t* block = saved->context.data();
        EXPECT_EQ(field(block + 8 * 16, 8), 0x1111u) << "r16";
        EXPECT_EQ(field(block + 256 + 8 * 20, 8), 0x4000000000000000u) << "f20";
        EXPECT_EQ(field(block + 512, 8), 77u) << "hi";
        EXPECT_EQ(field(block + 520, 8), 0x2222u) << "lo";
        EXPECT_EQ(field(block + 528, 4), status) << "cop0_status";
        EXPECT_EQ(block[532], waiting->fr_mode);
        EXPECT_EQ(std::vector<uint8_t>(block + 533, block + 536), std::vector<uint8_t>(3, 0));
        // Both sides describe the same threads at the same places.
        std::string described = recomp::describe_state_threads(state);
        for (size_t at; (at = described.find("state's")) != std::string::npos;) described.replace(at, 7, "game's");
        EXPECT_EQ(described, recomp::describe_running_threads(rdram));
        EXPECT_EQ(std::count(described.begin(), described.end(), '\n'), 4) << described;

        game::write_u32(rdram, 0x80400000, 0);
        waiting->r16 = 0;
        waiting->f20.u64 = 0;
        waiting->hi = 0;
        waiting->lo = 0;
        waiting->cop0_status = 0;
        waiting->f_odd = nullptr;
        clock.advance(2s);
        ASSERT_NE(osemu::get_count(), count);
        osemu::ai_set_frequency(48000);
        FakeAudioQueue::bytes = 0x100;
        FakeAudioQueue::drained_ago = 9'000'000;

        EXPECT_EQ(recomp::load_save_state(rdram, state, error), recomp::save_state_loaded) << error;
        EXPECT_EQ(game::read_u32(rdram, 0x80400000), 0x12345678u);
        EXPECT_EQ(waiting->r16, 0x1111u);
        EXPECT_EQ(waiting->f20.u64, 0x4000000000000000u);
        EXPECT_EQ(waiting->hi, 77u);
        EXPECT_EQ(waiting->lo, 0x2222u);
        EXPECT_EQ(waiting->cop0_status, status);
        EXPECT_EQ(waiting->f_odd, waiting->fr_mode ? &waiting->f1.u32l : &waiting->f0.u32h);
        EXPECT_EQ(osemu::get_count(), count);
        // The audio interface as the game last saw it: the queue it paces
        // itself by, and the rate its margin is counted in (a 32 kHz
        // retrace's worth, 533 bytes, off the 1,200 queued).
        EXPECT_EQ(FakeAudioQueue::bytes, 0x2E00u);
        EXPECT_EQ(FakeAudioQueue::drained_ago, 1'234'567);
        EXPECT_EQ(osemu::ai_get_length(), 1200u - 533u);

        // The waiting threads still work once the state is back.
        osemu::message_send(rdram, queue_a, 5, 0);
        osemu::ai_set_frequency(48000);
    });
    osemu::set_callbacks({}, {}, {}, {}, {}, {}, {}, {});
}

// In lockstep a load sets the game clock and the next retrace back to the
// state's: the retraces fall at the game times they fell at in the saving
// run, and the count goes on as it went on there. A load on a retrace of
// another place in the clock's pattern of whole nanoseconds (here one
// retrace on) would otherwise count each later retrace otherwise.
TEST_F(SaveStates, InLockstepALoadSetsTheClockAndTheNextRetraceBack) {
    run_with_waiting_threads([](uint8_t* rdram) {
        osemu::set_lockstep(true);
        const int64_t saved_at = 10'300'000'000, next_retrace = 10'316'666'666;  // retraces 618 and 619
        osemu::lockstep_advance_to(saved_at);
        osemu::set_retrace_total(619);
        const uint64_t count = osemu::get_count();
        std::vector<uint8_t> state;
        std::string error;
        ASSERT_TRUE(recomp::write_save_state(rdram, state, error)) << error;
        osemu::lockstep_advance_to(next_retrace);  // retrace 619, later in the run
        osemu::set_retrace_total(620);
        EXPECT_EQ(recomp::load_save_state(rdram, state, error), recomp::save_state_loaded) << error;
        EXPECT_EQ(osemu::lockstep_time(), saved_at);
        EXPECT_EQ(osemu::get_retrace_total(), 619u);
        EXPECT_EQ(osemu::get_count(), count);
        osemu::lockstep_advance_to(next_retrace);
        EXPECT_EQ(osemu::get_count() - count, osemu::duration_to_count(next_retrace) - osemu::duration_to_count(saved_at));
        osemu::set_lockstep(false);
        osemu::set_host_clock(&clock);
    });
}

TEST_F(SaveStates, RefusalsLeaveTheGameUntouched) {
    run_with_waiting_threads([](uint8_t* rdram) {
        std::vector<uint8_t> state;
        std::string error;
        ASSERT_TRUE(recomp::write_save_state(rdram, state, error)) << error;
        game::write_u32(rdram, 0x80400000, 0xFEEDFACE);

        // The first record: address at 20, id at 24, fingerprint at 36.
        auto patched = [&](size_t at, uint32_t value) {
            std::vector<uint8_t> copy = state;
            for (int i = 0; i < 4; i++) copy[at + i] = static_cast<uint8_t>(value >> (8 * i));
            return copy;
        };
        const uint32_t first_id = state[24];
        struct Case {
            const char* what;
            std::vector<uint8_t> bytes;
            int result;
            std::string reason;
        } cases[] = {
            {"cut short", std::vector<uint8_t>(state.begin(), state.end() - 1), recomp::save_state_unreadable,
             "it's cut short or damaged"},
            {"unknown thread", patched(20, 0x80123400), recomp::save_state_refused,
             "thread " + std::to_string(first_id) + " of the state isn't running"},
            {"other code position", patched(36, 0xDEAD), recomp::save_state_refused,
             "thread " + std::to_string(first_id) + " waits somewhere else than in the state"},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(recomp::load_save_state(rdram, c.bytes, error), c.result) << c.what;
            EXPECT_EQ(error, c.reason) << c.what;
        }

        // An event on its way.
        std::vector<uint8_t> refused;
        osemu::post_external_message(queue_b, 1, false, false);
        EXPECT_FALSE(recomp::write_save_state(rdram, refused, error));
        EXPECT_EQ(error, "the game is busy (an RSP task or an event is on its way)");
        EXPECT_EQ(recomp::load_save_state(rdram, state, error), recomp::save_state_refused);
        EXPECT_EQ(error, "the game is busy (an RSP task or an event is on its way)");
        osemu::drain_external_messages();

        // A thread about to run.
        const int32_t ready = spawn(rdram, 9, 5, [](uint8_t*) {});
        osemu::thread_queue_insert(rdram, osemu::running_queue_id, ready);
        EXPECT_FALSE(recomp::write_save_state(rdram, refused, error));
        EXPECT_EQ(error, "a thread is about to run");
        EXPECT_EQ(recomp::load_save_state(rdram, state, error), recomp::save_state_refused);
        EXPECT_EQ(error, "a thread is about to run");
        osemu::thread_queue_remove(rdram, osemu::running_queue_id, ready);

        // Two threads more than the state has: the one made ready above
        // (created, never run) and one more waiting.
        osemu::thread_start(rdram, spawn(rdram, 4, 20, [](uint8_t* rdram) { osemu::message_receive(rdram, queue_b, 0, 1); }));
        EXPECT_EQ(recomp::load_save_state(rdram, state, error), recomp::save_state_refused);
        EXPECT_EQ(error, "the game has 6 threads, the state 4");

        EXPECT_EQ(game::read_u32(rdram, 0x80400000), 0xFEEDFACEu) << "no refusal changed memory";
    });
}

// Fingerprints follow the console call stack through the frames the code's
// prologues describe: the word in a caller's return-address slot counts only
// when the prologue scan finds both the frame and the slot.
std::vector<uint8_t> code_image;
std::vector<uint8_t> image_of_code() {
    return code_image;
}

std::string fingerprint_of(uint8_t* rdram, const char* thread) {
    const std::string text = recomp::describe_running_threads(rdram);
    const size_t line = text.find(thread);
    return line == std::string::npos ? "" : text.substr(text.find('\n', line) - 16, 16);
}

// Instructions into the code image, big-endian as the cartridge holds them.
void put_code(uint32_t rom, const std::vector<uint32_t>& words) {
    for (uint32_t word : words) {
        for (int b = 0; b < 4; b++) code_image[rom + b] = static_cast<uint8_t>(word >> (24 - 8 * b));
        rom += 4;
    }
}

TEST_F(SaveStates, FingerprintWalksFramesFoundInPrologues) {
    run_with_waiting_threads([](uint8_t* rdram) {
        static SectionFunctionEntry funcs[2] = {{[](uint8_t*, recomp_context*) {}, 0x0, 0x40},
                                                {[](uint8_t*, recomp_context*) {}, 0x40, 0}};  // replaced
        static CodeSectionEntry rows[1] = {{0x1000, 0x15000000, 0x100, funcs, 2, nullptr, 0, 0}};
        load_walk_section(rows);

        constexpr uint32_t sp = 0x80600000;
        recomp_context* waiting = context_of(rdram, 1);
        ASSERT_NE(waiting, nullptr);
        waiting->r29 = game::reg_of(sp);

        struct Case {
            const char* what;
            uint32_t ra;
            std::vector<uint32_t> prologue;
            bool slot_counts;
        } cases[] = {
            {"sw ra after the frame", 0x15000010, {0x27BDFFE0, 0xAFBF0014}, true},
            {"sd ra before the frame", 0x15000010, {0xFFBF0010, 0x27BDFFE0}, true},
            {"growing sp is no frame", 0x15000010, {0x27BD0020, 0xAFBF0014}, false},
            {"no return-address save", 0x15000010, {0x27BDFFE0, 0x00000000}, false},
            {"save past the call point", 0x1500000C, {0x27BDFFE0, 0xAFBF0014}, false},
            {"call at the entry", 0x15000008, {0x27BDFFE0, 0xAFBF0014}, false},
            {"return into a replaced routine", 0x15000050, {0x27BDFFE0, 0xAFBF0014}, false},
        };
        for (const Case& c : cases) {
            code_image.assign(0x1100, 0);
            put_code(0x1000, c.prologue);
            recomp::set_save_state_image_source(image_of_code);
            waiting->r31 = game::reg_of(c.ra);

            game::write_u32(rdram, sp + 20, 0x15000080);
            const std::string before = fingerprint_of(rdram, "thread 1 ");
            game::write_u32(rdram, sp + 20, 0x150000C0);
            const std::string after = fingerprint_of(rdram, "thread 1 ");
            game::write_u32(rdram, sp + 24, 0x1);
            EXPECT_EQ(fingerprint_of(rdram, "thread 1 "), after) << c.what << ": a word outside the slot";
            EXPECT_EQ(before != after, c.slot_counts) << c.what;
        }

        // By default the walk reads the running game's prepared image: for a
        // game that prepares none, its cartridge as stored.
        recomp::set_rom(std::vector<uint8_t>(code_image));  // the last case's prologue
        recomp::set_save_state_image_source(nullptr);
        waiting->r31 = game::reg_of(0x15000010);
        game::write_u32(rdram, sp + 20, 0x15000080);
        const std::string before = fingerprint_of(rdram, "thread 1 ");
        game::write_u32(rdram, sp + 20, 0x150000C0);
        EXPECT_NE(fingerprint_of(rdram, "thread 1 "), before);
        recomp::set_rom({});
        recomp::set_save_state_image_source(nullptr);
    });
}

// The fingerprint from its definition: 64-bit FNV-1a over 32-bit values,
// each fed from its low byte up.
uint64_t fnv1a_of_words(const std::vector<uint32_t>& words) {
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (uint32_t word : words) {
        for (int i = 0; i < 4; i++) hash = (hash ^ ((word >> (8 * i)) & 0xFF)) * 0x100000001B3ULL;
    }
    return hash;
}

// Each step hashes the return address and the stack pointer, then finds the
// caller's return address in the slot the routine's prologue saves it in
// (sd's word is the low one, 4 on) and moves the stack pointer up by the
// frame the prologue allocates; a zero return address ends the walk, and a
// save further than 64 instructions into the routine is not looked for.
// Frames and slots differ from routine to routine, so that a wrong size, a
// wrong slot or a step in another order gives another value.
TEST_F(SaveStates, FingerprintHashesEveryFrameOfTheWalk) {
    run_with_waiting_threads([](uint8_t* rdram) {
        constexpr recomp_func_t* no_body = [](uint8_t*, recomp_context*) {};
        static SectionFunctionEntry funcs[4] = {
            {no_body, 0x000, 0x40}, {no_body, 0x040, 0x40}, {no_body, 0x080, 0x40}, {no_body, 0x100, 0x200}};
        static CodeSectionEntry rows[1] = {{0x1000, 0x15000000, 0x300, funcs, 4, nullptr, 0, 0}};
        load_walk_section(rows);
        code_image.assign(0x1300, 0);
        put_code(0x1000, {0x27BDFFE0, 0xAFBF0014});  // addiu sp, sp, -0x20; sw ra, 0x14(sp)
        put_code(0x1040, {0xFFBF0028, 0x27BDFFD0});  // sd ra, 0x28(sp); addiu sp, sp, -0x30
        put_code(0x1080, {0x27BDFFE8, 0xAFBF0010});  // addiu sp, sp, -0x18; sw ra, 0x10(sp)
        put_code(0x1100, {0x27BDFFC0});              // addiu sp, sp, -0x40 ...
        put_code(0x1100 + 4 * 64, {0xAFBF003C});     // ... sw ra, 0x3C(sp) as the 65th instruction
        recomp::set_save_state_image_source(image_of_code);

        constexpr uint32_t sp = 0x80600000;
        recomp_context* waiting = context_of(rdram, 1);
        ASSERT_NE(waiting, nullptr);
        waiting->r29 = game::reg_of(sp);
        osemu::ThreadReportEntry wait{};
        for (const osemu::ThreadReportEntry& entry : osemu::get_thread_report(rdram)) {
            if (entry.id == 1) wait = entry;
        }
        const std::vector<uint32_t> wait_words = {wait.wait_kind, wait.wait_details[0], wait.wait_details[1],
                                                  wait.wait_details[2]};

        struct Walk {
            const char* what;
            uint32_t ra;
            std::vector<std::pair<uint32_t, uint32_t>> stack;  // address, word
            std::vector<uint32_t> steps;                       // each step's ra and sp
        } walks[] = {
            {"three frames, then a zero return address",
             0x15000010,
             {{sp + 0x14, 0x15000058}, {sp + 0x20 + 0x2C, 0x150000A0}, {sp + 0x50 + 0x10, 0}},
             {0x15000010, sp, 0x15000058, sp + 0x20, 0x150000A0, sp + 0x50}},
            {"a save past the 64th instruction",
             0x15000288,
             {{sp + 0x3C, 0x15000010}},
             {0x15000288, sp}},
        };
        for (const Walk& walk : walks) {
            // Every other stack word returns into no routine.
            for (uint32_t at = sp - 0x40; at < sp + 0x100; at += 4) game::write_u32(rdram, at, 0x15000400);
            for (const auto& [address, word] : walk.stack) game::write_u32(rdram, address, word);
            waiting->r31 = game::reg_of(walk.ra);
            std::vector<uint32_t> words = wait_words;
            words.insert(words.end(), walk.steps.begin(), walk.steps.end());
            char expected[17];
            std::snprintf(expected, sizeof expected, "%016llX",
                          static_cast<unsigned long long>(fnv1a_of_words(words)));
            EXPECT_EQ(fingerprint_of(rdram, "thread 1 "), expected) << walk.what;
        }
        recomp::set_save_state_image_source(nullptr);
    });
}

} // namespace save_states_test
