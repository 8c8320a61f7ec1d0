// The physics step of 25 driven characters walking on a flat floor that a
// fake floor probe reports: motion, gravity, contact with the other 24,
// zones, the floor probe, landing and the push decay. The reference runs
// only the horizontal motion of each. Goal: the step under 100 us a frame.
#include <benchmark/benchmark.h>

#include "game/characters/character_record.h"
#include "game/characters/external_routines.h"
#include "game/characters/motion.h"
#include "game/characters/turning.h"
#include "game/sections.h"
#include "game/tables.h"
#include "platform/memory.h"
#include "recomp/overlays.h"
#include "support/game_maths.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;

void nothing(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }
void flat_floor(uint8_t* rdram, recomp_context* ctx) { game::write_f32(rdram, U32(ctx->r6), 0.0f); }

class WalkingCharacters {
public:
    WalkingCharacters() {
        rdram = static_cast<uint8_t*>(platform::reserve_memory(window_size));
        platform::protect_memory(rdram, 8u << 20, platform::Protection::read_write);
        recomp::overlays::clear_registry();
        for (const game::FunctionTable& table : game::game_function_tables()) {
            for (const game::GameFunction& f : table) recomp::overlays::add_loaded_function(f.vram, f.func);
        }
        namespace at = game::characters_at;
        recomp::overlays::add_loaded_function(at::scene_char_place, nothing);
        recomp::overlays::add_loaded_function(at::col_find_floor, flat_floor);
        ctx.r29 = game::reg_of(0x807FFF00);
        ctx.f_odd = &ctx.f0.u32h;
        test::plant_game_maths(rdram);
        constexpr float pi = 3.14159265f;
        game::write_f32(rdram, game::turning_data::radians_per_degree, pi / 180);
        game::write_f32(rdram, game::turning_data::radians_per_unit, pi / 32768);
        game::write_f32(rdram, game::turning_data::units_per_radian, 32768 / pi);
        game::write_f32(rdram, game::turning_data::frame_factor, 1.0f);
        game::write_u16(rdram, game::turning_data::frame_step, 100);
        game::write_u32(rdram, game::motion_data::update_count, 10);
        game::write_f32(rdram, game::motion_data::gravity_substep, 0.5f);
        game::write_f32(rdram, game::motion_data::push_decay_alt, 0.5f);
        for (uint32_t slot = 0; slot < game::character_data::searched_slots; slot++) {
            const vaddr r = game::character_of_slot(slot);
            game::store(rdram, r, cr::class_word, 4);
            game::store(rdram, r, cr::type, 12);
            game::store(rdram, r, cr::player, 0xFF);
            game::store(rdram, r, cr::placement, 0xFF);
            game::store(rdram, r, cr::active, 1);
            game::store(rdram, r, cr::life, 6);
            game::store(rdram, r, cr::scale_x, 1.0f);
            game::store(rdram, r, cr::scale_y, 1.0f);
            game::store(rdram, r, cr::gravity, 4.0f);
            game::store(rdram, r, cr::speed, 5.0f);
            game::store(rdram, r, cr::heading, static_cast<uint16_t>(slot * 2600));
            game::store(rdram, r, cr::bounds_radius, 20);
            game::store(rdram, r, cr::bounds_ratio, 1.0f);
            game::store(rdram, r, cr::pos[0], 200.0f * (slot % 5));
            game::store(rdram, r, cr::pos[2], 200.0f * (slot / 5));
        }
    }
    ~WalkingCharacters() {
        recomp::overlays::clear_registry();
        platform::release_memory(rdram, window_size);
    }

    void frame(recomp_func_t* step) {
        for (uint32_t slot = 0; slot < game::character_data::searched_slots; slot++) {
            const vaddr r = game::character_of_slot(slot);
            game::write_u8(rdram, game::character_data::current_slot, slot);
            for (uint32_t i = 0; i < 3; i++) game::write_u32(rdram, r + cr::prev_pos[i], game::read_u32(rdram, r + cr::pos[i]));
            game::call(rdram, &ctx, step, r);
        }
    }

    static constexpr uint64_t window_size = 1ULL << 32;
    uint8_t* rdram;
    recomp_context ctx{};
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

} // namespace
