// 25 characters each trailing an after-image of 20 joints: one frame's list
// update (time, fade and the real pose capture), the spacing pass and the
// ghost draws of one view. The character draw the ghosts go through answers
// at once, so only the after-image work is measured.
#include <benchmark/benchmark.h>

#include "game/emitters/afterimages.h"
#include "game/frame.h"
#include "game/kernel/heap.h"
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
        const int16_t addends[5] = {3, 7, 15, 63, 4095}, masks[5] = {-4, -8, -16, -64, -4096};
        for (uint32_t i = 0; i < 5; i++) {
            game::write_u16(rdram, game::heap_globals::align_addends + 2 * i, static_cast<uint16_t>(addends[i]));
            game::write_u16(rdram, game::heap_globals::align_masks + 2 * i, static_cast<uint16_t>(masks[i]));
        }
        game::write_u32(rdram, game::heap_globals::heap_end, game::heap_globals::heap_start + 0x100000);
        game::call(rdram, &ctx, game::heap_init);
        game::call(rdram, &ctx, game::heap_find_largest);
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

} // namespace afterimages_bench
