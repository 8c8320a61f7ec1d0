// The test harness's per-game-frame actions and its camera hook, on the game
// thread.
#include <xxhash.h>

#include <cstdio>
#include <vector>

#include "game/kit.h"
#include "game/modes/scene_player.h"
#include "host/hooks/accessors.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/scratch_call.h"
#include "host/settings/game_clock.h"
#include "host/settings/test_harness.h"
#include "osemu/vi.h"
#include "recomp/run_state.h"
#include "test_harness_state.h"

namespace fennik {

namespace {

using harness::State;

constexpr uint32_t warp_scratch_bytes = 0x40;

// Player 1's record.
constexpr uint32_t player_x = 0x800CC2E4;
constexpr uint32_t player_y = 0x800CC2E8;
constexpr uint32_t player_z = 0x800CC2EC;
constexpr uint32_t player_speeds[] = {0x800CC2F0, 0x800CC30C, 0x800CC314, 0x800CC4C4};
constexpr uint32_t player_heading = 0x800CC346;   // halfword
constexpr uint32_t player_animation = 0x800CC356; // halfword
constexpr uint32_t player_surface = 0x800CC35C;   // word

// The camera record.
constexpr uint32_t camera_mode = 0x2C;
constexpr uint32_t camera_look = 700;
constexpr uint32_t camera_eye = 760;
constexpr uint32_t camera_flags = 0x5F0;

// The animations during which the sink lowers the player.
constexpr uint16_t sink_animations[] = {64, 66, 234};

void print_track(State& s, uint8_t* rdram, double now) {
    if (!s.track || now < s.next_track) return;
    s.next_track = now + (s.track_fast ? 0.03 : 0.5);
    std::printf("[track] %.2fs at %.1f %.1f %.1f anim %04X surface %08X", now, game::read_f32(rdram, player_x),
                game::read_f32(rdram, player_y), game::read_f32(rdram, player_z),
                game::read_u16(rdram, player_animation), game::read_u32(rdram, player_surface));
    const uint32_t camera = game::read_u32(rdram, game_ram::camera_records);
    if (harness::in_console_ram(camera, camera_flags + 4)) {
        std::printf(" eye %.1f %.1f %.1f look %.1f %.1f %.1f mode %d", game::read_f32(rdram, camera + camera_eye),
                    game::read_f32(rdram, camera + camera_eye + 4), game::read_f32(rdram, camera + camera_eye + 8),
                    game::read_f32(rdram, camera + camera_look), game::read_f32(rdram, camera + camera_look + 4),
                    game::read_f32(rdram, camera + camera_look + 8), game::read_s32(rdram, camera + camera_mode));
    }
    std::printf("\n");
}

// At most one warp a frame: the room entry changes the whole game state.
void run_warps(State& s, uint8_t* rdram, recomp_context* ctx, double now) {
    for (harness::Warp& warp : s.warps) {
        if (warp.done || warp.seconds > now) continue;
        warp.done = true;
        // The room entry that places the player at an entrance; it is meant
        // to change the game: nothing is kept.
        call_game_on_scratch_frame(rdram, ctx, {
            .scratch_bytes = warp_scratch_bytes,
            .kept_words = {},
            .call = [&](uint8_t* rdram, recomp_context* c, uint32_t) {
                game::fn::scene_start(rdram, c, warp.room, static_cast<uint32_t>(warp.entrance), 0u, 0u, 0u);
            },
        });
        std::printf("[testing] warp to room %02X entrance %d\n", warp.room, warp.entrance);
        return;
    }
}

void run_placements(State& s, uint8_t* rdram, double now) {
    for (harness::Placement& place : s.placements) {
        if (place.done || place.seconds > now) continue;
        place.done = true;
        game::write_f32(rdram, player_x, place.x);
        game::write_f32(rdram, player_y, place.y);
        game::write_f32(rdram, player_z, place.z);
        for (uint32_t speed : player_speeds) game::write_f32(rdram, speed, 0.0f);
        game::write_u16(rdram, player_heading, static_cast<uint16_t>(place.facing));
        std::printf("[testing] placed at %.1f %.1f %.1f facing %04X (room %02X)\n", place.x, place.y, place.z,
                    static_cast<uint16_t>(place.facing), game::read_u32(rdram, game_ram::current_room));
    }
}

void run_sink(const State& s, uint8_t* rdram, double now) {
    if (s.sink_seconds < 0 || now < s.sink_seconds) return;
    const uint16_t animation = game::read_u16(rdram, player_animation);
    for (uint16_t sinking : sink_animations) {
        if (animation == sinking) {
            game::write_f32(rdram, player_y, game::read_f32(rdram, player_y) - s.sink_amount);
            return;
        }
    }
}

// The game's frame counters and picture size.
constexpr uint32_t frame_parity = 0x800BE9C0;  // byte, flips with each frame handed to the renderer
constexpr uint32_t screen_width = 0x800BE620;  // word
constexpr uint32_t screen_height = 0x800BE624; // word

// Console memory as the runtime holds it (host-order words), whole.
uint64_t ram_hash(const uint8_t* rdram) { return XXH3_64bits(rdram, harness::ram_end - harness::ram_start); }

// The picture the retrace shows: its 16-bit pixels in console order.
uint64_t picture_hash(uint8_t* rdram) {
    const uint32_t width = game::read_u32(rdram, screen_width), height = game::read_u32(rdram, screen_height);
    const uint32_t buffer = osemu::vi_get_current_framebuffer() | harness::ram_start;
    if (width == 0 || height == 0 || width > 1024 || height > 1024 || !harness::in_console_ram(buffer, 2 * width * height))
        return 0;
    std::vector<uint8_t> pixels(size_t{2} * width * height);
    game::read_bytes(rdram, buffer, pixels.data(), pixels.size());
    return XXH3_64bits(pixels.data(), pixels.size());
}

// One line a game frame (a frame counts when the game hands it to the
// renderer: its parity flips): the frame's number, the game's ticks and
// room, and the hashes of the shown picture and of all console memory. A
// frame the game finishes after the run was asked to end is not one: it ran
// beside threads that were ending, no longer in lockstep, and its memory
// differs from run to run.
void log_frame_hashes(State& s, uint8_t* rdram) {
    if (s.hash_file == nullptr || recomp::exit_flag().load()) return;
    const int32_t parity = game::read_u8(rdram, frame_parity);
    if (parity == s.hash_parity) return;
    const bool first = s.hash_parity < 0;
    s.hash_parity = parity;
    if (first) return;
    ++s.hashed_frames;
    std::fprintf(s.hash_file, "frame %u ticks %u room %02X picture %016llX ram %016llX\n", s.hashed_frames,
                 game::read_u32(rdram, game_ram::ticks_total), game::read_u32(rdram, game_ram::current_room),
                 static_cast<unsigned long long>(picture_hash(rdram)), static_cast<unsigned long long>(ram_hash(rdram)));
    std::fflush(s.hash_file);
}

} // namespace

void test_harness_frame(uint8_t* rdram, recomp_context* ctx) {
    State& s = harness::state();
    if (!s.frame_work) return;
    const double now = vi_seconds();
    log_frame_hashes(s, rdram);
    print_track(s, rdram, now);
    run_warps(s, rdram, ctx, now);
    run_placements(s, rdram, now);
    run_sink(s, rdram, now);
}

void camera_flags_test(uint8_t* rdram, recomp_context* ctx) {
    const State& s = harness::state();
    if (s.camera_seconds < 0 || vi_seconds() < s.camera_seconds) return;
    const uint32_t flags = reg_word(ctx->r4) + camera_flags;
    if (!harness::in_console_ram(flags, 4)) return;
    game::write_u32(rdram, flags, game::read_u32(rdram, flags) | s.camera_mask);
}

} // namespace fennik
