// One bots' frame of a 16-slot match: the board pass (timers, going down,
// aim and fire for every bot with a target), one enemy ranking and one sight
// refresh of four pairs, as the match script runs them each frame.
// Reference: the horizontal distances of all 256 slot pairs, the plain
// geometry a full ranking of every slot needs.
#include <benchmark/benchmark.h>

#include <cmath>

#include "game/characters/character_record.h"
#include "game/scripting/bot_board.h"
#include "game_console.h"
#include "recomp/overlays.h"

namespace {

using game::vaddr;

void nothing(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }
void no_layer(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }
void full_health(uint8_t*, recomp_context* ctx) { ctx->r2 = 100; }
void no_barrier(uint8_t*, recomp_context* ctx) { ctx->f0.fl = -1.0f; }
// The index is taken as unsigned, so one bound covers both ends: 26 and above answers 0, and so
// does -1, which arrives as 0xFFFFFFFF.
void slot_character(uint8_t*, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    ctx->r2 = i < 26 ? game::character_of_slot(i) : 0;
}

// The constructor plants a match once and move_players then changes positions only. Whatever the
// passes write into the board stays there for the next frame, as in a running match.
class BotMatch : public bench::GameConsole {
public:
    static constexpr uint32_t slots = 16;
    static constexpr vaddr board = 0x80600000, player_states = 0x80610000;

    BotMatch() {
        register_game_routines();
        // Services whose real forms need a loaded room: the player stats,
        // world collision, marker layers and the character command path.
        recomp::overlays::add_loaded_function(0x150859AC, full_health);
        recomp::overlays::add_loaded_function(0x150AC9C0, nothing);
        recomp::overlays::add_loaded_function(0x15086D94, no_barrier);
        recomp::overlays::add_loaded_function(0x15085DA8, no_layer);
        recomp::overlays::add_loaded_function(0x1505EEF4, slot_character);
        for (vaddr a : {0x1508EBF8u, 0x1508EC5Cu, 0x1508EB90u}) recomp::overlays::add_loaded_function(a, nothing);
        namespace bd = game::board;
        game::write_u32(rdram, game::bot_board::current, board);
        game::write_u32(rdram, board + bd::slot_count, slots);
        // Sixteen bits set, as many as there are slots. A change to slots has to change this mask
        // with it.
        game::write_u32(rdram, board + bd::active_mask, 0xFFFF);
        game::write_u8(rdram, game::bot_board::participant_count, slots);
        // Has to agree with the byte written at ps + 0x84 below, which is 0 for slots 0 and 1 and
        // 1 from slot 2 on.
        game::write_u8(rdram, game::bot_board::human_player_count, 2);
        game::write_f32(rdram, board + bd::distance_scale, 1.0f);
        game::write_u32(rdram, 0x800BE9E4, 1);  // one tick a frame
        for (uint32_t s = 0; s < slots; s++) {
            // Sixteen states of 0x200 bytes end at 0x80612000, and the board begins 0x10000 below
            // the first, so the two areas stay apart.
            const vaddr c = game::character_of_slot(s), ps = player_states + 0x200 * s;
            game::write_u32(rdram, c, 1);
            game::write_u32(rdram, c + 0x31C, ps);
            game::write_u8(rdram, c + 0x128, static_cast<uint8_t>(s));
            game::write_u8(rdram, ps + 0x78, static_cast<uint8_t>(s % 2 ? 20 : 21));
            game::write_u8(rdram, ps + 0x84, s >= 2 ? 1 : 0);
            game::write_u32(rdram, board + bd::team + 4 * s, s % 2);
            // A target is stored as its slot plus 2, and each slot aims at the next: slot 0 stores
            // 3, slot 14 stores 17 and slot 15 wraps round to 2. Teams alternate by slot, so the
            // target is on the other team; with an odd slot count the last slot would aim at its
            // own side.
            game::write_u32(rdram, board + bd::target_code + 4 * s, ((s + 1) % slots) + 2);
            game::write_f32(rdram, board + bd::aim_rate + 4 * s, 0.25f);
            game::write_u32(rdram, board + bd::carried_pickup + 4 * s, 0xFFFFFFFF);
        }
    }

    // Slots start one radian apart and advance 0.01 radian a frame. The factor 1.3 makes the two
    // coordinates drift out of step, so distances keep changing, while both stay within 1500 of
    // the origin. Slot 2 at frame 100 has angle 3.0, which puts it near -1485, -1032.
    void move_players(uint32_t frame) {
        for (uint32_t s = 0; s < slots; s++) {
            const vaddr c = game::character_of_slot(s);
            const float angle = 0.01f * static_cast<float>(frame) + static_cast<float>(s);
            game::write_f32(rdram, c + 0x14, 1500.0f * std::cos(angle));
            game::write_f32(rdram, c + 0x1C, 1500.0f * std::sin(angle * 1.3f));
        }
    }
};

void BM_BotFrame16Slots(benchmark::State& state) {
    BotMatch match;
    uint32_t frame = 0;
    for (auto _ : state) {
        // The movement is inside the timed loop here and in the reference, so it adds the same
        // cost to both figures.
        match.move_players(frame++);
        benchmark::DoNotOptimize(game::call(match.rdram, &match.ctx, game::bot_board_update));
        game::call(match.rdram, &match.ctx, game::bot_rank_targets);
        game::call(match.rdram, &match.ctx, game::bot_sight_update, 0u, 4u);
    }
}
BENCHMARK(BM_BotFrame16Slots)->Unit(benchmark::kMicrosecond);

void BM_BotPairDistancesReference(benchmark::State& state) {
    BotMatch match;
    uint32_t frame = 0;
    for (auto _ : state) {
        match.move_players(frame++);
        float sum = 0.0f;
        for (uint32_t p = 0; p < BotMatch::slots; p++) {
            // A slot is also paired with itself, which adds a distance of 0 but keeps the count at
            // 16 * 16 = 256.
            for (uint32_t j = 0; j < BotMatch::slots; j++) {
                const vaddr a = game::character_of_slot(p), c = game::character_of_slot(j);
                const float dx = game::read_f32(match.rdram, c + 0x14) - game::read_f32(match.rdram, a + 0x14);
                const float dz = game::read_f32(match.rdram, c + 0x1C) - game::read_f32(match.rdram, a + 0x1C);
                sum += std::sqrt(dx * dx + dz * dz);
            }
        }
        // Without a use of the sum the compiler could drop the whole double loop.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BotPairDistancesReference)->Unit(benchmark::kMicrosecond);

} // namespace
