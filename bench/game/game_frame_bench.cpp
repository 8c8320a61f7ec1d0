// One game frame of the frame routine and its passes (frame begin, world
// pass, scene hooks, the update and every draw pass) for one view, around
// stand-ins of the subsystems not built here: the world walk copies a list
// of a 20,000-triangle room, 50 scenery objects and 26 characters write
// their commands. The reference runs the same stand-ins alone, in one
// frame's order, so the ratio is the frame routine's own cost. Goal: under
// 1 ms of CPU a frame.
#include <benchmark/benchmark.h>

#include <set>

#include "game/chardraw/draw_pass.h"
#include "game/chardraw/reflections.h"
#include "game/emitters/afterimages.h"
#include "game/emitters/shadows.h"
#include "game/framework/depth_probes.h"
#include "game/framework/screen_overlays.h"
#include "game/framework/screen_passes.h"
#include "game/gfx/backdrops.h"
#include "game/gfx/frame_neighbours.h"
#include "game/gfx/frame_passes.h"
#include "game/gfx/frame_routine.h"
#include "game/gfx/scenery.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/gfx/world_walk.h"
#include "game/hud/hud_draw.h"
#include "game/hud/sprites.h"
#include "game/hud/text_queue.h"
#include "game/lights/lights.h"
#include "game/menus/frontend.h"
#include "game/menus/iris.h"
#include "game/menus/letterbox.h"
#include "game/menus/screen_fades.h"
#include "game/modes/frame_lists.h"
#include "game/modes/game_modes.h"
#include "game/modes/object_passes.h"
#include "game/sections/console_library.h"
#include "game/tables.h"
#include "game_console.h"
#include "recomp/overlays.h"

namespace {

using game::vaddr;
namespace fs = game::frame_state;

// Two display lists lie back to back from here, each 40,000 commands of 8 bytes, or 320,000 bytes.
// The second starts at 0x8044E200 and ends at 0x8049C400, inside the 8 MiB of mapped RAM.
constexpr vaddr lists = 0x80400000;
constexpr uint32_t list_commands = 40000;
constexpr vaddr world_source = 0x80200000;
constexpr uint32_t world_commands = 12000;  // 20,000 triangles in pairs, with vertex loads
constexpr vaddr records = 0x80380000, cameras = 0x80390000, header = 0x803A0000;
constexpr vaddr retrace = 0x803B0000, backdrop = 0x15300100;
constexpr uint32_t scenery_objects = 50, characters = 26;

// Selects what receive hands out next: false for the retrace notice, true for a finished graphics
// task. It flips on each receive, so the two strictly alternate.
bool task_turn = false;

// Writes count identical 8-byte commands at the list cursor in r4 and returns the cursor just past
// them in r2, so that draws can be chained. A count of zero returns the cursor as it came.
void put_commands(uint8_t* rdram, recomp_context* ctx, uint32_t count) {
    vaddr at = U32(ctx->r4);
    for (uint32_t i = 0; i < count; ++i, at += 8) {
        game::write_u32(rdram, at, 0xDA380003);
        game::write_u32(rdram, at + 4, 0x80089470);
    }
    ctx->r2 = game::reg_of(at);
}

// Gives back the cursor it got in r4. A draw's result is the place for the next command, so
// answering zero here would lose the list.
void draws_nothing(uint8_t*, recomp_context* ctx) { ctx->r2 = ctx->r4; }
void answers_one(uint8_t*, recomp_context* ctx) { ctx->r2 = 1; }
void answers_zero(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }
void world_walk(uint8_t* rdram, recomp_context* ctx) {
    const vaddr to = U32(ctx->r5);
    for (uint32_t i = 0; i < 2 * world_commands; ++i) game::write_u32(rdram, to + 4 * i, game::read_u32(rdram, world_source + 4 * i));
    ctx->r2 = game::reg_of(to + 8 * world_commands);
}
// Integer division makes this 50 / 7 + 1 = 8 commands a call.
void objects(uint8_t* rdram, recomp_context* ctx) { put_commands(rdram, ctx, scenery_objects / 7 + 1); }
void scenery(uint8_t* rdram, recomp_context* ctx) { put_commands(rdram, ctx, 3 * scenery_objects); }
void characters_draw(uint8_t* rdram, recomp_context* ctx) { put_commands(rdram, ctx, 12 * characters); }
// Stores a message's address through the pointer in r5. submit flips the parity when it takes a
// list, so the finished task belongs to index 1 - p: with parity 1 after the flip, that is the
// message at index 0.
void receive(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t p = game::read_u8(rdram, game::frame_parity) & 1;
    game::write_u32(rdram, U32(ctx->r5), task_turn ? fs::gfx_done_messages + 32 * (1 - p) : retrace);
    task_turn = !task_turn;
    ctx->r2 = 0;
}
// Takes the list without running it: the parity goes from 0 to 1 or back, and the count of pending
// tasks rises by one.
void submit(uint8_t* rdram, recomp_context*) {
    game::write_u8(rdram, game::frame_parity, static_cast<uint8_t>(1 - (game::read_u8(rdram, game::frame_parity) & 1)));
    game::write_u16(rdram, fs::gfx_tasks_pending, static_cast<uint16_t>(game::read_s16(rdram, fs::gfx_tasks_pending) + 1));
}

class FrameConsole : public bench::GameConsole {
public:
    FrameConsole() {
        std::set<vaddr> real;
        for (const game::FunctionTable table :
             {game::frame_routine_functions, game::frame_draw_pass_functions, game::frame_begin_functions,
              game::world_pass_functions, game::scene_hook_functions, game::viewport_functions}) {
            for (const game::GameFunction& f : table) {
                recomp::overlays::add_loaded_function(f.vram, f.func);
                real.insert(f.vram);
            }
        }
        for (const game::FrameNeighbour& n : game::frame_neighbours()) {
            // Addresses in real are skipped, because a zero answer entered there would replace a
            // routine that is to be timed.
            if (real.count(n.vram) == 0) recomp::overlays::add_loaded_function(n.vram, answers_zero);
        }
        // These replace the zero answers entered above with ones that pass the list cursor
        // through.
        for (const vaddr draw :
             {game::fn::gfx_viewport_begin.address, game::fn::light_frame_setup.address,
              game::fn::light_set_emit.address, game::fn::light_set_emit_cached.address,
              game::fn::depth_probes_run.address, game::fn::draw_nothing.address, game::fn::text_flush.address,
              game::fn::frontend_overlay_text.address, game::fn::shadow_pass_draw.address,
              game::fn::reflections_draw_bodies.address, game::fn::afterimage_list_draw.address,
              game::fn::screen_overlays_draw.address, game::fn::screen_fill_pass.address,
              game::fn::letterbox_draw.address, game::fn::screen_pulse_draw.address, game::fn::hud_draw.address,
              game::fn::sprite_begin.address, game::fn::screen_tint_draw.address, game::fn::fade_draw.address,
              game::fn::iris_draw.address, game::fn::frontend_view_hook.address, backdrop}) {
            recomp::overlays::add_loaded_function(draw, draws_nothing);
        }
        recomp::overlays::add_loaded_function(game::fn::view_light_dir_step.address, answers_zero);
        recomp::overlays::add_loaded_function(game::fn::world_dl_build_visible.address, world_walk);
        recomp::overlays::add_loaded_function(game::fn::objects_draw_pass.address, objects);
        recomp::overlays::add_loaded_function(game::fn::dbobj_draw_pass.address, scenery);
        recomp::overlays::add_loaded_function(game::fn::chars_draw_all.address, characters_draw);
        recomp::overlays::add_loaded_function(game::fn::message_receive_recomp.address, receive);
        recomp::overlays::add_loaded_function(game::fn::gfx_frame_submit.address, submit);
        recomp::overlays::add_loaded_function(game::fn::game_update_pass.address, answers_one);
        for (const game::GameFunction& f : game::frame_draw_pass_functions) {
            if (f.vram == game::fn::game_update_pass.address) recomp::overlays::add_loaded_function(f.vram, f.func);
        }

        // One list pointer for each parity, four bytes apart, so the flip in submit moves the next
        // frame to the other list.
        game::write_u32(rdram, game::frame_data::frame_display_lists, lists);
        game::write_u32(rdram, game::frame_data::frame_display_lists + 4, lists + 8 * list_commands);
        // The limit is 39,500 commands, which leaves 500 commands, 4,000 bytes, before the list's
        // end.
        game::write_u32(rdram, game::frame_data::dl_command_limit, list_commands - 500);
        game::write_u32(rdram, game::viewports, records);
        game::write_u32(rdram, game::camera_records, cameras);
        game::write_u32(rdram, game::screen_width, 292);
        game::write_u32(rdram, game::screen_height, 216);
        game::write_u32(rdram, game::current_room, 12);
        game::write_u32(rdram, game::backdrop_state::level_info_header, header);
        game::write_u32(rdram, game::backdrop_state::backdrop_routines, backdrop);
        game::write_u8(rdram, 0x800DBE62, 1);             // the collision trees are built
        game::write_u32(rdram, 0x800B0E00, world_source);  // the room's main list
        game::write_f32(rdram, records + game::viewport_record::right, 290.0f);
        game::write_f32(rdram, records + game::viewport_record::bottom, 216.0f);
        // receive hands out addresses, not values, so the message types must already stand there:
        // one retrace notice, and two done messages 32 bytes apart, one for each parity.
        game::write_u16(rdram, retrace, game::retrace_notice);
        for (uint32_t p = 0; p < 2; ++p) game::write_u16(rdram, fs::gfx_done_messages + 32 * p, game::task_done);
        for (uint32_t i = 0; i < 2 * world_commands; ++i) game::write_u32(rdram, world_source + 4 * i, 0x06000204 + i);
        game::call(rdram, &ctx, game::gfx_frame_lists_begin);
    }

    // A frame and its task's return.
    void frame() {
        // The two runs pair with the alternation in receive: with one receive in each, the first
        // gets the retrace and the second the done message. An odd number of receives would start
        // the next frame on the wrong message.
        game::call(rdram, &ctx, game::game_frame_run);
        game::call(rdram, &ctx, game::game_frame_run);
    }

    // The stand-ins alone, in a frame's order and counts.
    void stand_ins() {
        // A copy of the registers keeps the console's own context as it was.
        recomp_context c = ctx;
        c.r5 = game::reg_of(lists + 400);
        world_walk(rdram, &c);
        // Each result in r2 becomes the next cursor in r4, so the pieces lie end to end: 12,000 +
        // 4 * 150 + 16 * 8 + 2 * 312 = 13,352 commands, well under the limit.
        c.r4 = c.r2;
        for (uint32_t i = 0; i < 4; ++i) {
            scenery(rdram, &c);
            c.r4 = c.r2;
        }
        for (uint32_t i = 0; i < 16; ++i) {
            objects(rdram, &c);
            c.r4 = c.r2;
        }
        for (uint32_t i = 0; i < 2; ++i) {
            characters_draw(rdram, &c);
            c.r4 = c.r2;
        }
        benchmark::DoNotOptimize(c.r2);
    }
};

void BM_GameFrame(benchmark::State& state) {
    FrameConsole console;
    for (auto _ : state) console.frame();
    // The last frame's list, in commands, to see that frames are drawn.
    const uint32_t p = 1 - (game::read_u8(console.rdram, game::frame_parity) & 1);
    // submit flipped the parity after this list was filled, so its start is under the other index:
    // parity 1 now means list 0. The cursor's distance from that start, over 8 bytes, gives the
    // commands.
    const vaddr start = game::read_u32(console.rdram, game::frame_data::frame_display_lists + 4 * p);
    state.counters["commands"] = (game::read_u32(console.rdram, game::frame_data::frame_dl_cursor) - start) / 8.0;
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

void BM_GameFrameReference(benchmark::State& state) {
    FrameConsole console;
    for (auto _ : state) console.stand_ins();
}
BENCHMARK(BM_GameFrameReference)->Unit(benchmark::kMicrosecond);

} // namespace
