// The physics step of 25 driven characters walking on a flat floor that a
// fake floor probe reports: motion, gravity, contact with the other 24,
// zones, the floor probe, landing and the push decay. The reference runs
// only the horizontal motion of each. Goal: the step under 100 us a frame.
#include <benchmark/benchmark.h>

#include "game/characters/character_record.h"
#include "game/characters/motion.h"
#include "game/characters/turning.h"
#include "game/collision/probe.h"
#include "game/modes/scene_player.h"
#include "game/sections.h"
#include "game/tables.h"
#include "game_console.h"
#include "recomp/overlays.h"
#include "support/game_maths.h"
#include "walking_world.h"

namespace character_step_bench {

using game::vaddr;
namespace cr = game::character_record;

void nothing(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }
void flat_floor(uint8_t* rdram, recomp_context* ctx) { game::write_f32(rdram, U32(ctx->r6), 0.0f); }

class WalkingCharacters : public bench::GameConsole {
public:
    WalkingCharacters() {
        register_game_routines();
        recomp::overlays::add_loaded_function(game::fn::scene_char_place.address, nothing);
        recomp::overlays::add_loaded_function(game::fn::col_find_floor.address, flat_floor);
        test::plant_game_maths(rdram);
        bench::plant_turning_constants(rdram);
        game::write_u32(rdram, game::motion_data::update_count, 10);
        game::write_f32(rdram, game::motion_data::gravity_substep, 0.5f);
        game::write_f32(rdram, game::motion_data::push_decay_alt, 0.5f);
        for (uint32_t slot = 0; slot < game::character_data::searched_slots; slot++) bench::place_walker(rdram, slot, 4, 12);
    }

    void frame(recomp_func_t* step) {
        for (uint32_t slot = 0; slot < game::character_data::searched_slots; slot++) {
            const vaddr r = game::character_of_slot(slot);
            game::write_u8(rdram, game::character_data::current_slot, slot);
            for (uint32_t i = 0; i < 3; i++) game::write_u32(rdram, r + cr::prev_pos[i], game::read_u32(rdram, r + cr::pos[i]));
            game::call(rdram, &ctx, step, r);
        }
    }
};

void BM_CharacterStep(benchmark::State& state) {
    WalkingCharacters w;
    for (auto _ : state) w.frame(game::char_step);
}
BENCHMARK(BM_CharacterStep)->Unit(benchmark::kMicrosecond);

void BM_CharacterStepReference(benchmark::State& state) {
    WalkingCharacters w;
    for (auto _ : state) w.frame(game::char_ground_align);
}
BENCHMARK(BM_CharacterStepReference)->Unit(benchmark::kMicrosecond);

} // namespace character_step_bench
