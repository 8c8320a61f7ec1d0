// Eight hanging ropes, each ridden and swung, updated and drawn once a frame:
// the 19-segment pass from the anchor down with its length constraint, then
// the tube's 80 vertices and 19 segments of commands. The sprite load and the
// creak's sound answer at once, so the time is the ropes' own. Reported per
// frame, with the list bytes written.
#include <benchmark/benchmark.h>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/player/player_state.h"
#include "game/spray_effects/hanging_ropes.h"
#include "game_console.h"
#include "recomp/overlays.h"
#include "support/game_heap.h"
#include "support/game_maths.h"

namespace hanging_ropes_bench {

using game::vaddr;
namespace hr = game::hanging_rope;
namespace hd = game::hanging_rope_data;
namespace cr = game::character_record;
namespace ps = game::player_state;

constexpr uint32_t ropes = 8;
// Riders lie 812 bytes apart and their player states 0x200 apart; one template is shared by the
// eight ropes.
constexpr vaddr tmpl = 0x80600000, list = 0x80610000, riders = 0x800CC2D0, states = 0x80620000;

// Moves the list cursor on by 16 bytes, the room of two commands, without writing them; those
// bytes still count in the reported total.
void list_on(uint8_t*, recomp_context* ctx) { ctx->r2 = ctx->r4 + 16; }
// Serves two routines: as a sound's handle the 3 is just a value, and as the validity answer it is
// non-zero, so the sound counts as playing.
void handle(uint8_t*, recomp_context* ctx) { ctx->r2 = 3; }

class RopeScene : public bench::GameConsole {
public:
    RopeScene() {
        register_game_routines();
        // Entered after register_game_routines so that these three replace the real routines.
        recomp::overlays::add_loaded_function(0x15094FE8, list_on);  // sprite_load_texture
        recomp::overlays::add_loaded_function(0x10010E78, handle);   // sound_play_3d_impl
        recomp::overlays::add_loaded_function(0x1000F3D0, handle);   // sound_handle_valid: still playing
        test::init_game_heap(rdram, &ctx, 1u << 20);
        test::plant_game_maths(rdram);
        game::write_u8(rdram, game::object_data::object_cursor_count, 0xFF);
        game::write_u32(rdram, 0x800BE9E4, 1);
        game::write_f32(rdram, hd::damping, 0.95f);
        game::write_f32(rdram, hd::swing_factor, 1.0f);
        // This constant is a double, unlike the two floats above, so its 64 bits are written as
        // they are.
        game::write_u64(rdram, hd::smoothing, __builtin_bit_cast(uint64_t, 0.2));
        game::write_u16(rdram, hd::sprites + 12 * 54 + 6, 32);
        game::write_u16(rdram, hd::sprites + 12 * 54 + 8, 32);
        for (uint32_t i = 0; i < ropes; i++) {
            // Clearing the template keeps one rope's values out of the next.
            for (uint32_t b = 0; b < hr::template_size; b += 4) game::write_u32(rdram, tmpl + b, 0);
            game::write_u8(rdram, tmpl, static_cast<uint8_t>(i + 1));
            game::write_vec3(rdram, tmpl + 4, {200.0f * static_cast<float>(i), 1000.0f, 0.0f});
            game::write_vec3(rdram, tmpl + 16, {0.0f, 50.0f, 0.0f});
            // 950 is the drop from the anchor's height of 1000 to the 50 in the second vector.
            game::write_f32(rdram, tmpl + 28, 950.0f);
            rope[i] = U32(game::call(rdram, &ctx, game::hanging_rope_create, tmpl, 0u));
            const vaddr c = riders + 812 * i, s = states + 0x200 * i;
            game::store(rdram, c, cr::player_state, s);
            game::store(rdram, c, cr::speed, 3.0f);
            // Headings step by an eighth of the 16-bit range, from 0 to 0xE000, so the ropes are
            // swung in eight different directions.
            game::store(rdram, c, cr::heading, static_cast<uint16_t>(i * 0x2000));
            // Riders hold nodes 8 to 15, inside the rope's 19 segments.
            game::store(rdram, s, ps::hold_node, static_cast<uint8_t>(8 + i));
            // The rider is attached last, when both the rope and the rider's record are ready.
            game::store(rdram, rope[i], hr::rider, c);
        }
    }
    // Updates and draws one rope before going on to the next, chaining the list cursor through the
    // draws, and returns the list's end.
    vaddr frame() {
        vaddr dl = list;
        for (uint32_t i = 0; i < ropes; i++) {
            game::call(rdram, &ctx, game::rope_update, rope[i]);
            dl = U32(game::call(rdram, &ctx, game::rope_draw, dl, rope[i], 0u));
        }
        return dl;
    }
    vaddr rope[ropes] = {};
};

void BM_HangingRopesFrame(benchmark::State& state) {
    // The scene is built once, outside the timed loop, so the ropes swing on from one iteration to
    // the next.
    RopeScene scene;
    vaddr end = list;
    for (auto _ : state) {
        end = scene.frame();
        benchmark::DoNotOptimize(end);
    }
    state.counters["bytes"] = static_cast<double>(end - list);
}
BENCHMARK(BM_HangingRopesFrame)->Unit(benchmark::kMicrosecond);

} // namespace hanging_ropes_bench
