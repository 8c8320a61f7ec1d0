// Every object pass of one frame (frame hooks, both update passes, the view
// pass and the seven draw layers of both groups) over 2,000 objects in 40
// classes, with handlers that do nothing: the cost of the lists themselves.
// The reference walks the same lists by hand, without the cursor protocol,
// the handler lookup and the calls. Goal: the passes under 0.5 ms a frame.
#include <benchmark/benchmark.h>

#include "game/camera/camera_record.h"
#include "game/hud/trig.h"
#include "game/kernel/heap.h"
#include "game/modes/frame_lists.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_passes.h"
#include "game/sections/console_library.h"
#include "game_console.h"
#include "recomp/overlays.h"
#include "support/game_heap.h"

namespace object_passes_bench {

using game::vaddr;
namespace desc = game::object_class_descriptor;

constexpr vaddr handler = 0x15300000;
constexpr vaddr draw_handler = 0x15300100;
constexpr vaddr lists = 0x80400000;
constexpr uint32_t list_commands = 20000;

void nothing(uint8_t*, recomp_context*) {}
void returns_list(uint8_t*, recomp_context* ctx) { ctx->r2 = ctx->r4; }

class ObjectWorld : public bench::GameConsole {
public:
    ObjectWorld() {
        register_game_routines();
        stand_ins(game::fn::set_interrupt_mask_recomp, game::fn::sinf, game::fn::cosf);
        recomp::overlays::add_loaded_function(handler, nothing);
        recomp::overlays::add_loaded_function(draw_handler, returns_list);
        test::init_game_heap(rdram, &ctx, 1u << 20);
        game::write_u8(rdram, game::object_data::object_cursor_count, 0xFF);
        game::write_u32(rdram, game::frame_data::frame_display_lists, lists);
        game::write_u32(rdram, game::frame_data::frame_display_lists + 4, lists + 8 * list_commands);
        game::write_u32(rdram, game::frame_data::dl_command_limit, list_commands);
        game::write_u32(rdram, game::camera_records, 0x80380000);

        // 40 classes spread over the draw layers, 50 objects each in two groups.
        for (uint32_t i = 0; i < 40; i++) {
            const uint32_t cls = 2 + 2 * i;
            const vaddr d = game::object_class_descriptor_of(cls);
            for (auto slot : {desc::update, desc::late_update, desc::view_pass, desc::frame_hook}) {
                game::store(rdram, d, slot, handler);
            }
            game::store(rdram, d, desc::draw, draw_handler);
            game::store(rdram, d, desc::overflow_mode, 1);
            for (uint32_t n = 0; n < 50; n++) {
                game::call(rdram, &ctx, game::object_create, cls, n % 2, 48u, 0u, 0xFFu, 2u);
            }
        }
    }
};

void BM_ObjectPasses(benchmark::State& state) {
    ObjectWorld w;
    for (auto _ : state) {
        game::call(w.rdram, &w.ctx, game::object_global_frame_hooks);
        game::call(w.rdram, &w.ctx, game::objects_update_late);
        game::call(w.rdram, &w.ctx, game::objects_update_all);
        game::call(w.rdram, &w.ctx, game::objects_view_pass);
        vaddr dl = lists;
        for (uint32_t layer = 0; layer < 7; layer++) {
            for (uint32_t group = 0; group < 2; group++) {
                dl = static_cast<vaddr>(game::call(w.rdram, &w.ctx, game::objects_draw_pass, dl, layer, 0u, group));
            }
        }
        game::call(w.rdram, &w.ctx, game::object_classes_frame_hooks);
        benchmark::DoNotOptimize(dl);
    }
}
BENCHMARK(BM_ObjectPasses)->Unit(benchmark::kMicrosecond);

// Reference: the same lists walked by hand, as often as the passes walk them.
void BM_ObjectPassesReference(benchmark::State& state) {
    ObjectWorld w;
    for (auto _ : state) {
        uint32_t seen = 0;
        for (int pass = 0; pass < 4; pass++) {
            for (uint32_t group = 0; group < 2; group++) {
                for (uint32_t cls = 0; cls < game::object_data::class_count; cls++) {
                    for (vaddr o = game::read_u32(w.rdram, game::object_list_head(group, cls)); o != 0;
                         o = game::read_u32(w.rdram, o + game::listed_object::next)) {
                        seen++;
                    }
                }
            }
        }
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_ObjectPassesReference)->Unit(benchmark::kMicrosecond);

} // namespace object_passes_bench
