/*
 * Keeps the game's time by counting retraces, records when and how often the controller was read,
 * and prints optional probe lines about the running game. The clock and controller values are
 * relaxed atomics, so each can be read alone from any thread but they promise no order between
 * them. The pause probe is called at numbered stages of a frame and carries its frame number and
 * scene count from one call to the next.
 */
#include "host/settings/game_clock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/switches.h"

namespace fennik {

namespace {

std::atomic<uint32_t> game_retraces{0};
// Stays 0 until the first controller read is stamped.
std::atomic<int64_t> read_time_us{0};
std::atomic<uint32_t> read_count{0};

// Game RAM the pause probe shows.
constexpr uint32_t pause_counter = 0x80082F90;     // byte
constexpr uint32_t pause_index = 0x800BE9C0;       // byte
constexpr uint32_t pause_buffer = 0x800BE9C4;      // word
constexpr uint32_t pause_byte575 = 0x800BE575;     // byte
constexpr uint32_t pause_frame_buffer_a = 0x800BAAEC; // word
constexpr uint32_t pause_frame_buffer_b = 0x800BAAF0; // word

const FlagSwitch pause_switch{"FENNIK_PROBE_PAUSE"};
// Written on the game thread; the START press reads them from the input
// callback's thread, so they are relaxed atomics rather than plain values.
std::atomic<uint32_t> pause_frame{0};
std::atomic<int32_t> pause_scenes{0};

// Only the variable's presence counts, so setting it to 0 still turns the probes on.
bool probe_set() { return std::getenv("FENNIK_PROBE") != nullptr; }

uint32_t byte_at(uint8_t* rdram, uint32_t address) { return game::read_u8(rdram, address); }

} // namespace

// Counts 60 retraces as one second, so 90 retraces give 1.5. The time stands still whenever the
// counter isn't advanced.
double vi_seconds() { return game_retraces.load(std::memory_order_relaxed) / 60.0; }

// fetch_add returns the count before the addition, so 1 is added again to return the new one.
uint32_t advance_game_clock() { return game_retraces.fetch_add(1, std::memory_order_relaxed) + 1; }

void controller_read_stamp() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    read_time_us.store(std::chrono::duration_cast<std::chrono::microseconds>(now).count(), std::memory_order_relaxed);
    read_count.fetch_add(1, std::memory_order_relaxed);
}

int64_t controller_read_time_us() { return read_time_us.load(std::memory_order_relaxed); }

// Reading and zeroing are one step, so a controller read that lands in between is never lost. A
// second caller would take counts away from the first.
uint32_t take_controller_read_count() { return read_count.exchange(0, std::memory_order_relaxed); }

// r2 holds a MIPS function's result and r29 the stack pointer, so this must run after the result
// is set and while that stack frame is still in place.
void continue_probe(uint8_t* rdram, recomp_context* ctx) {
    if (!probe_set()) return;
    std::printf("[continue] room=%08X (asked with a0=%08X)\n", reg_word(ctx->r2),
                game::read_u32(rdram, reg_word(ctx->r29) + 0x28));
}

void goto_probe(uint8_t*, recomp_context* ctx) {
    if (!probe_set()) return;
    std::printf("[goto] a0=%08X a1=%08X a2=%08X a3=%08X\n", reg_word(ctx->r4), reg_word(ctx->r5), reg_word(ctx->r6),
                reg_word(ctx->r7));
}

void pause_probe(uint8_t* rdram, recomp_context* ctx, int stage) {
    if (!pause_switch.is_set()) return;
    const uint32_t frame = pause_frame.load(std::memory_order_relaxed);
    // The START press passes null for both pointers, so this stage has to return before anything
    // below uses them.
    if (stage == 5) {
        std::printf("[pause] frame %u Start newly pressed (scenes so far %d)\n", frame,
                    pause_scenes.load(std::memory_order_relaxed));
        return;
    }
    // The state moves whether or not there is anything to print.
    int32_t scenes = 0;
    // Stage 0 closes the frame: it takes the scenes counted by stage 4 and starts the next count
    // at zero. Three scenes drawn in frame 7 print as frame 7 with 3 scenes, and the next stage is
    // labelled frame 8.
    if (stage == 0) {
        scenes = pause_scenes.exchange(0, std::memory_order_relaxed);
        pause_frame.store(frame + 1, std::memory_order_relaxed);
    } else if (stage == 4) {
        pause_scenes.fetch_add(1, std::memory_order_relaxed);
    }
    if (rdram == nullptr) return;
    const uint32_t counter = byte_at(rdram, pause_counter);
    const uint32_t flag = byte_at(rdram, game_ram::pause_byte);
    const uint32_t index = byte_at(rdram, pause_index);
    const uint32_t buffer = game::read_u32(rdram, pause_buffer);
    switch (stage) {
    case 0: {
        // A quiet frame (not paused, no pause counter) that drew a scene
        // says nothing worth a line.
        if (counter == 0 && flag == 0 && scenes > 0) return;
        std::printf("[pause] frame %u end: scenes %d counter %u flag %u idx %u buf %08X room %X\n", frame, scenes,
                    counter, flag, index, buffer, game::read_u32(rdram, game_ram::current_room));
        break;
    }
    case 1:
        std::printf("[pause] frame %u background: counter %u flag %u byte575 %u idx %u buf %08X\n", frame, counter,
                    flag, byte_at(rdram, pause_byte575), index, buffer);
        break;
    case 2:
        // Only this stage and the next read registers, so the other stages work without a context.
        if (ctx == nullptr) return;
        std::printf("[pause] frame %u copy drawn from %08X (dl %08X)\n", frame, reg_word(ctx->r5), reg_word(ctx->r4));
        break;
    case 3:
        if (ctx == nullptr) return;
        std::printf("[pause] frame %u blur %08X\n", frame, reg_word(ctx->r4));
        break;
    case 4:
        if (flag == 0 && counter == 0) return;
        std::printf("[pause] frame %u scene drawn: counter %u flag %u idx %u fbs %08X %08X\n", frame, counter, flag,
                    index, game::read_u32(rdram, pause_frame_buffer_a), game::read_u32(rdram, pause_frame_buffer_b));
        break;
    default:
        break;
    }
}

void start_press_probe() { pause_probe(nullptr, nullptr, 5); }

void reset_game_clock() {
    game_retraces = 0;
    read_time_us = 0;
    read_count = 0;
    pause_frame = 0;
    pause_scenes = 0;
}

} // namespace fennik
