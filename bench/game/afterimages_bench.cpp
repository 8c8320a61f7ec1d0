// 25 characters each trailing an after-image of 20 joints: one frame's list
// update (time, fade and the real pose capture), the spacing pass and the
// ghost draws of one view. The character draw the ghosts go through answers
// at once, so only the after-image work is measured. The second benchmark
// gives the same characters their attached drip effects as well: a class-32
// drip emitter of 20 points and a kind-15 emitter each, whose drops are made
// from a pool of sprite blocks (the sprite class is not measured).
#include <benchmark/benchmark.h>

#include <vector>

#include "game/emitters/afterimages.h"
#include "game/emitters/drip_emitters.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/modes/object_lists.h"
#include "game_console.h"
#include "recomp/overlays.h"

namespace afterimages_bench {

using game::vaddr;
namespace ad = game::afterimage_data;

constexpr uint32_t characters = 25, joints = 20;
constexpr vaddr records = 0x800CC2D0, joint_mats = 0x80600000, dl = 0x80700000;
constexpr uint8_t type = 3;

void twenty_joints(uint8_t*, recomp_context* ctx) { ctx->r2 = joints; }
void answer_nothing(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }
void pass_list_on(uint8_t*, recomp_context* ctx) { ctx->r2 = ctx->r4; }

class Trails : public bench::GameConsole {
public:
    Trails() {
        register_game_routines();
        recomp::overlays::add_loaded_function(0x1502DB20, twenty_joints);
        recomp::overlays::add_loaded_function(0x150849CC, answer_nothing);  // char_list_current
        recomp::overlays::add_loaded_function(0x1503DA9C, answer_nothing);  // char_type_ensure_loaded
        recomp::overlays::add_loaded_function(0x1502C974, pass_list_on);    // char_draw_in_view
        start_heap(0x100000);
        const vaddr handlers[3][2] = {{0x15188E48, 0x15188F84}, {0x151895A4, 0x151895CC}, {0x151895F4, 0x151897A4}};
        for (uint32_t t = 0; t < 2; t++) {
            game::write_u32(rdram, ad::update_handlers + 4 * t, handlers[0][t]);
            game::write_u32(rdram, ad::release_handlers + 4 * t, handlers[1][t]);
            game::write_u32(rdram, ad::draw_handlers + 4 * t, handlers[2][t]);
        }
        game::write_u32(rdram, 0x800BE9E4, 1);  // frame ticks
        for (uint32_t c = 0; c < characters; c++) {
            const vaddr ch = records + 812 * c, m = joint_mats + 64 * joints * c;
            game::write_u8(rdram, ch + 4, type);
            game::write_u32(rdram, ch + 0x1D4, m);
            for (uint32_t j = 0; j < joints; j++) game::write_u16(rdram, m + 64 * j + 0x18, static_cast<uint16_t>(10 * c + j));
            game::call(rdram, &ctx, game::char_afterimage_start, ch, 30000u, 40u);
        }
    }
};

void BM_AfterImageFrame(benchmark::State& state) {
    Trails t;
    uint8_t parity = 0;
    for (auto _ : state) {
        game::write_u8(t.rdram, 0x800BE9C0, parity ^= 1);
        game::call(t.rdram, &t.ctx, game::afterimage_list_update, 0u);
        game::call(t.rdram, &t.ctx, game::afterimage_spacing_clamp, 0u);
        benchmark::DoNotOptimize(game::call(t.rdram, &t.ctx, game::afterimage_list_draw, dl, 0u, 0u));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * characters);
}
BENCHMARK(BM_AfterImageFrame)->Unit(benchmark::kMicrosecond);

// The drip emitters' drops: sprite blocks taken round a pool, their
// template copied in as the sprite maker would.
constexpr vaddr sprite_pool = 0x80400000;
constexpr uint32_t sprite_block = 0x180, pool_blocks = 1024;
uint32_t next_sprite = 0;
void pooled_sprite(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = sprite_pool + sprite_block * (next_sprite++ % pool_blocks);
    const vaddr t = U32(ctx->r4);
    for (uint32_t i = 0; i < 88; i += 4) game::write_u32(rdram, s + 0x18 + i, game::read_u32(rdram, t + i));
    ctx->r2 = game::reg_of(s);
}

class DrippingTrails : public Trails {
public:
    static constexpr vaddr kinds = 0x8008FA70, points = 0x80300000, request = 0x80301000;
    DrippingTrails() {
        recomp::overlays::add_loaded_function(0x1513D524, pooled_sprite);   // sprite_effect_create_std
        recomp::overlays::add_loaded_function(0x1504715C, answer_nothing);  // floor_contact_from_object
        game::write_u8(rdram, game::object_data::object_cursor_count, 0xFF);
        // The generator as a running game has it: seeded, with its scale.
        game::call(rdram, &ctx, game::rand_seed, 12345u);
        game::write_f32(rdram, game::rand_unit_scale, 1.0f / 65536.0f);
        game::write_u32(rdram, kinds + 0x04, joints);
        game::write_u32(rdram, kinds + 0x08, points);
        game::write_f32(rdram, kinds + 0x0C, 0.5f);
        game::write_u32(rdram, kinds + 0x10, joints);
        game::write_u16(rdram, kinds + 0x14, 30);
        game::write_u16(rdram, kinds + 0x16, 10);
        for (uint32_t i = 0; i < joints; i++) {
            game::write_f32(rdram, points + 16 * i, static_cast<float>(i));
            game::write_u8(rdram, points + 16 * i + 12, static_cast<uint8_t>(i));
        }
        game::write_f32(rdram, game::kind15_drip_data::rate_a, 1.0f);
        game::write_f32(rdram, game::kind15_drip_data::rate_b, 0.5f);
        game::write_f32(rdram, 0x800BE9A4, 1.0f);  // frame time
        game::write_f32(rdram, 0x800BE9A8, 1.0f);  // its inverse
        for (uint32_t c = 0; c < characters; c++) {
            const vaddr ch = records + 812 * c;
            game::write_u32(rdram, ch, 1);
            game::write_u8(rdram, ch + 0x3B, static_cast<uint8_t>(c + 1));
            game::write_f32(rdram, ch + 0x118, -1.0e6f);
            for (uint32_t i = 0; i < 12; i += 4) game::write_u32(rdram, request + i, 0);
            game::write_u32(rdram, request, ch);
            game::write_u8(rdram, request + 4, static_cast<uint8_t>(c + 1));
            game::write_u16(rdram, request + 6, 300);
            emitters.push_back(U32(game::call(rdram, &ctx, game::char_drip_emitter_create, request, 0u, 255u, 0u)));
            clinging.push_back(U32(game::call(rdram, &ctx, game::char_drip_emitter_spawn, ch, 0u, 0xFFFFFFFFu, 255u, 0u)));
        }
    }
    std::vector<vaddr> emitters, clinging;
};

void BM_CharacterEffectsFrame(benchmark::State& state) {
    DrippingTrails t;
    next_sprite = 0;
    uint8_t parity = 0;
    for (auto _ : state) {
        game::write_u8(t.rdram, 0x800BE9C0, parity ^= 1);
        game::call(t.rdram, &t.ctx, game::afterimage_list_update, 0u);
        for (uint32_t c = 0; c < characters; c++) {
            game::call(t.rdram, &t.ctx, game::char_drip_emitter_update, t.emitters[c]);
            game::call(t.rdram, &t.ctx, game::drip_emitter_update, t.clinging[c]);
        }
        game::call(t.rdram, &t.ctx, game::afterimage_spacing_clamp, 0u);
        benchmark::DoNotOptimize(game::call(t.rdram, &t.ctx, game::afterimage_list_draw, dl, 0u, 0u));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * characters);
    state.counters["drops_per_frame"] = benchmark::Counter(static_cast<double>(next_sprite) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CharacterEffectsFrame)->Unit(benchmark::kMicrosecond);

} // namespace afterimages_bench
