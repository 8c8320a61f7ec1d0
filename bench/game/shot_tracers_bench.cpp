// Fifty shot tracers at once: each frame every tracer grows its trail, casts
// its step against eight characters (the real character ray cast), moves
// and counts down; a tracer that ends calls its impact handler and is fired
// again at once through ray_hit_trace, whose trace meets a wall 3,000 units
// down the range (a fake collision answer, so the time is the shot road's
// own). Reported per frame.
#include <benchmark/benchmark.h>

#include "game/audio/listeners.h"
#include "game/audio/music_handlers.h"
#include "game/characters/attacks.h"
#include "game/characters/character_record.h"
#include "game/collision/segment_test.h"
#include "game/debris_effects/hit_reactions.h"
#include "game/debris_effects/shot_rays.h"
#include "game/effects/sprite_effects.h"
#include "game/fire_effects/shot_trace.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game_console.h"
#include "recomp/overlays.h"

namespace shot_tracers_bench {

using game::vaddr;
namespace fn = game::fn;
namespace cr = game::character_record;
namespace sd = game::shot_data;

constexpr uint32_t tracers = 50, characters = 8;
// The tracer blocks take 50 * 0x400 = 0xC800 bytes from arena, well short of points, where the
// start and direction vectors lie.
constexpr vaddr arena = 0x80400000, points = 0x80600000, impact_handler = 0x15F00000;
constexpr uint32_t object_size = 0x400;
constexpr float wall_x = 3000.0f;

vaddr next_object = 0;

void nothing(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }

// Takes its arguments as the 32-bit MIPS calling convention lays them out: the first two floats in
// f12 and f14, the next two as raw bits in r6 and r7, the rest as stack words counted from 4.
// Words 8 to 13 are the addresses that receive the answer.
void wall(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = 0;
    const float sx = ctx->f12.fl, sy = ctx->f14.fl, sz = game::bits_float(ctx->r6);
    const float dx = game::bits_float(ctx->r7), dy = game::arg_float(rdram, ctx, 4), dz = game::arg_float(rdram, ctx, 5);
    // A ray that does not head towards +x, or that starts at or beyond the wall, gets the answer 0
    // with the output words untouched. Written as negated comparisons, the test also turns away
    // NaN.
    if (!(dx > 0.0f) || !(wall_x > sx)) return;
    // The distance in units of the direction vector. Tracer 1 starts at (0, 0, 10) with direction
    // (1, 0, 0.001), so t is 3,000 and the hit point is (3000, 0, 13).
    const float t = (wall_x - sx) / dx;
    game::write_f32(rdram, game::arg_word(rdram, ctx, 8), wall_x);
    game::write_f32(rdram, game::arg_word(rdram, ctx, 9), sy + dy * t);
    game::write_f32(rdram, game::arg_word(rdram, ctx, 10), sz + dz * t);
    game::write_f32(rdram, game::arg_word(rdram, ctx, 11), t);
    game::write_u32(rdram, game::arg_word(rdram, ctx, 12), 0xFFFFFFFF);
    game::write_u32(rdram, game::arg_word(rdram, ctx, 13), 3);
    ctx->r2 = 1;
}

// The sprite creator: the template copied into the tracer's own block.
void sprite(uint8_t* rdram, recomp_context* ctx) {
    // Copies 88 bytes, 22 words, from the template in r4 to offset 0x18 of the block chosen by
    // fire(), and returns that block as the new object.
    const vaddr object = next_object;
    for (uint32_t i = 0; i < 88; i += 4) game::write_u32(rdram, object + 0x18 + i, game::read_u32(rdram, U32(ctx->r4) + i));
    ctx->r2 = game::reg_of(object);
}

// Keeps one slot per tracer, each with its own object block and its own pair of vectors, so that
// firing one again leaves the others alone.
class Range : public bench::GameConsole {
public:
    Range() {
        register_game_routines();
        for (vaddr a : {fn::sound_post_request.address, fn::sound_point_to_listener.address, fn::object_destroy.address,
                        fn::char_take_hit_effects.address, fn::ray_char_hit_test.address, impact_handler}) {
            recomp::overlays::add_loaded_function(a, nothing);
        }
        recomp::overlays::add_loaded_function(fn::col_segment_test.address, wall);
        recomp::overlays::add_loaded_function(fn::sprite_effect_create.address, sprite);
        game::write_f32(rdram, game::attack_data::ray_default_reach, 100000.0f);
        // One unit of frame time and one tick per frame, so each update moves and counts down by a
        // single step.
        game::write_f32(rdram, sd::frame_time, 1.0f);
        game::write_u32(rdram, sd::frame_ticks, 1);
        game::write_f32(rdram, sd::trail_growth, 0.5f);
        game::write_u32(rdram, sd::impact_handlers, impact_handler);
        // Characters beside the lanes: each step's cast tests them all.
        for (uint32_t i = 0; i < characters; i++) {
            const vaddr c = game::character_of_slot(i + 2);
            game::store(rdram, c, cr::class_word, 2);
            game::store(rdram, c, cr::type, 10);
            game::store(rdram, c, cr::player, cr::not_a_player);
            game::write_vec3(rdram, c + cr::pos, {300.0f * static_cast<float>(i + 1), 0.0f, 400.0f});
            game::store(rdram, c, cr::flags, 0x40);
            game::store(rdram, c, cr::bounds_b_radius, 20);
            game::store(rdram, c, cr::bounds_b_height, 20);
            game::store(rdram, c, cr::bounds_b_ratio, 1.0f);
            game::store(rdram, c, cr::bounds_b_ratio_inv, 1.0f);
        }
        for (uint32_t i = 0; i < tracers; i++) fire(i);
    }

    // Writes the start at s and the direction 12 bytes later, within a 32-byte slot. Tracer i
    // starts at z 10 * i and drifts by 0.001 * i per unit, so no two tracers share a path.
    void fire(uint32_t i) {
        const vaddr s = points + 32 * i, d = s + 12;
        game::write_vec3(rdram, s, {0.0f, 0.0f, 10.0f * static_cast<float>(i)});
        game::write_vec3(rdram, d, {1.0f, 0.0f, 0.001f * static_cast<float>(i)});
        next_object = arena + object_size * i;
        live[i] = U32(game::call(rdram, &ctx, game::ray_hit_trace, s, d, 0u, 0u, 0u, 0u, game::float_bits(40.0f),
                                 game::float_bits(0.025f), game::float_bits(30.0f), game::float_bits(400.0f),
                                 game::float_bits(50.0f), 200u, 0u, 1u, 1u, 0u, 0u, 0u, 1u, 0u, 26u,
                                 game::float_bits(static_cast<float>(i % 4)), 255u, 0xFFu, 0u, 255u, 0u));
    }

    // An update that returns 0 marks the tracer as ended, and its slot is fired again in the same
    // frame to keep the load level. The zero test comes first, so an empty slot is never passed to
    // the update; it is fired and counted as ended too.
    uint32_t frame() {
        uint32_t ended = 0;
        for (uint32_t i = 0; i < tracers; i++) {
            if (live[i] == 0 || game::call(rdram, &ctx, game::shot_tracer_update, live[i]) == 0) {
                ended++;
                fire(i);
            }
        }
        return ended;
    }

    vaddr live[tracers] = {};
};

void BM_FiftyTracers(benchmark::State& state) {
    Range range;
    uint64_t ended = 0;
    for (auto _ : state) ended += range.frame();
    // kAvgIterations divides the total by the number of iterations, so the counter shows how many
    // shots are fired again in an average frame. The first fifty, fired in the constructor, are
    // not in it.
    state.counters["ended per frame"] = benchmark::Counter(static_cast<double>(ended), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FiftyTracers)->Unit(benchmark::kMicrosecond);

} // namespace shot_tracers_bench
