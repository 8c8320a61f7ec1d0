/*
 * Writes the display list that draws the world for one view, and moves and emits that view's level
 * colours. func_1510B9D0 passes a List through the drawing routines: each gets the current write
 * position and returns the next one, so the order of calls is the order of commands.
 * level_colour_pulse runs before the first gfx_level_colours because it changes the colour bytes
 * which that routine packs. A hidden view still gets its viewport, colours and depth probes, but
 * no room geometry.
 */
#include "game/gfx/world_pass.h"
#include "list_cursor.h"

#include <cstdlib>

#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/gfx/frame_neighbours.h"
#include "game/gfx/frame_routine.h"
#include "game/gfx/viewports.h"
#include "game/modes/frame_lists.h"
#include "game/kit.h"
#include "game/collision/world.h"
#include "game/gfx/world_walk.h"
#include "game/hud/angles.h"
#include "game/behaviours/block2/ambient_effects.h"
#include "game/behaviours/block3/room_scenery.h"
#include "game/behaviours/block4/room26_lamps.h"
#include "game/camera/camera.h"
#include "game/framework/depth_probes.h"
#include "game/framework/screen_passes.h"
#include "game/gfx/view_setup.h"
#include "game/lights/lights.h"

namespace game {

using namespace world_pass_state;

namespace {

// The write position in the frame list, carried from call to call. A routine given to draw() must
// return the position after its last command, since that value replaces at_.
class List {
public:
    List(uint8_t* rdram, recomp_context* ctx, vaddr at) : rdram_(rdram), ctx_(ctx), at_(at) {}
    void put(uint32_t w0, uint32_t w1) {
        FrameListWriter dl(rdram_, at_);
        dl.put(w0, w1);
        at_ = dl.position();
    }
    template <typename Routine, typename... Args>
    void draw(const Routine& routine, Args... args) {
        at_ = U32(routine(rdram_, ctx_, list_cursor(routine, at_), args...));
    }
    void sync() { put(0xE7000000, 0); }
    void call_list(vaddr dl) { put(0xDE000000, dl); }
    vaddr position() const { return at_; }

private:
    uint8_t* rdram_;
    recomp_context* ctx_;
    vaddr at_;
};

// Raises one tint byte, 8 bits wide; a sum from 128 on reads as 127.
uint8_t saturated(uint8_t byte) { return byte >= 128 ? 127 : byte; }

} // namespace

// Takes the list position in r4 and the view number in r5, and returns the position after the last
// command in r2.
RECOMP_FUNC void func_1510B9D0(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t v = static_cast<uint32_t>(static_cast<int16_t>(U32(ctx->r5)));
    const uint32_t p = read_u8(rdram, frame_parity) & 1;
    const uint32_t room = read_u32(rdram, current_room);
    const vaddr cam = camera_of_view(rdram, v);
    // Set on each pass, and cleared further down only when the room's geometry is drawn with the
    // collision trees ready.
    write_u8(rdram, frame_state::ucode_b_from_start, 1);
    // Bit v of death_hide_views hides view v: a value of 4 hides view 2 alone.
    const bool hidden = (read_u8(rdram, cutscene_flag) == 1 && read_u8(rdram, cutscene_world_hidden) != 0) ||
                        (read_u16(rdram, frame_state::death_hide_views) >> v & 1) != 0;
    // Each view has two records, picked by frame parity: view 2 on an odd frame is at offset 16 *
    // 2 + 8 = 40.
    const vaddr ambient = view_ambient_records + 16 * v + 8 * p;
    const vaddr light_set = read_u32(rdram, view_light_sets + 4 * v);
    const uint32_t set_size = read_u8(rdram, view_light_set_size);

    List list(rdram, ctx, U32(ctx->r4));
    list.draw(fn::gfx_viewport_begin, v);
    const vaddr lookat = frame_state::lookat_pairs + 32 * p;
    list.put(0xDC08000A, lookat);
    list.put(0xDC08060A, lookat + 16);
    fn::level_colour_pulse(rdram, ctx, v);
    list.draw(fn::gfx_level_colours, 0xFFu, 0xFFu, v);
    list.draw(fn::draw_nothing, 1u);
    list.put(0xDA380003, frame_state::identity_fixed_matrix);
    if (!hidden) {
        // The room's own texture bindings before its world.
        switch (room) {
            case 19: list.draw(fn::block3_assets_load); break;
            case 20: list.draw(fn::block2_assets_load_b); break;
            case 26: list.draw(fn::block4_assets_load); break;
            case 51: list.draw(fn::block2_assets_load); break;
            case 53: list.draw(fn::texture_scroll_tiles); break;
            default: break;
        }
    }
    fn::col_select_set(rdram, ctx, 0u);
    if (read_u32(rdram, ambient_color_changed) == 0) list.put(0xDC280C0A, ambient);
    // Truncates towards zero, so -12.7 becomes -12, passed on as a two's complement word.
    const auto eye = [&](uint32_t i) { return static_cast<uint32_t>(TRUNC_W_S(load(rdram, cam, camera_record::eye[i]))); };
    // light_cache_byte is handed over by address here and read back for light_set_emit_cached
    // after the world, so this call has to come first.
    list.draw(fn::light_set_emit, v, eye(0), eye(1), eye(2), 0u, into(light_set), set_size, into(ambient),
              into(light_cache_byte), 1u, nullptr, 37u, into(light_cache_block));
    if (!hidden) {
        // A room without geometry skips only this block; the cached lights and the third list
        // still follow.
        if (room != no_geometry_room) {
            list.sync();
            const vaddr world = read_u32(rdram, room_geometry_lists);
            // Without the trees there is nothing to cull with, so the whole world list is called
            // and the second list is left out.
            if (read_u8(rdram, col_trees_ready) == 0) {
                list.call_list(world);
            } else {
                if (room == 20 || room == 50 || room == 51) {
                    list.call_list(world);
                } else {
                    // The culled copy goes straight into this list instead of being called.
                    // world_dl_build_visible takes the write position as its second argument, so
                    // it cannot go through draw(), and its result starts a new List. The mask 1 <<
                    // v is the view's bit in the tree nodes.
                    const vaddr at = list.position();
                    list = List(rdram, ctx,
                                U32(fn::world_dl_build_visible(rdram, ctx, ptr(world), into(at), ptr(world_pass_state::view_matrices + 64 * v), 0u,
                                                               0u, 1u << v)));
                }
                // Zero means the room has no such list. The colours are sent again so that this
                // list starts from them, whatever the world list set.
                if (const vaddr second = read_u32(rdram, room_geometry_lists + 4); second != 0) {
                    list.sync();
                    list.draw(fn::gfx_level_colours, 0xFFu, 0xFFu, v);
                    list.draw(fn::draw_nothing, 1u);
                    if (room == texture_scroll_room) list.draw(fn::texture_scroll_tiles);
                    list.call_list(second);
                }
                write_u8(rdram, frame_state::ucode_b_from_start, 0);
                if (load(rdram, cam, camera_record::depth_row_request) != 0 &&
                    (load(rdram, cam, camera_record::behaviour_flags) & 8) != 0) {
                    // The pass reads the row and buffer of the camera it is given.
                    list.draw(fn::camera_screen_pass_draw, ptr(cam));
                    list.sync();
                }
            }
        }
        list.draw(fn::light_set_emit_cached, ptr(light_set), set_size, uint32_t{read_u8(rdram, light_cache_byte)},
                  ptr(ambient));
        if (const vaddr third = read_u32(rdram, room_geometry_lists + 8); third != 0) {
            list.sync();
            list.draw(fn::gfx_level_colours, 0xFFu, 0xFFu, v);
            list.call_list(third);
        }
    }
    list.draw(fn::depth_probes_run, v);
    list.sync();
    ctx->r2 = reg_of(list.position());
}

// Moves three channel levels towards a target, adds a cosine swing and applies the result to the
// primitive or environment colour. Nothing happens unless bit 0 of the camera's condition_flags is
// set. The offset is added to the bytes already in the tables, so a second call would apply it on
// top of the first.
RECOMP_FUNC void level_colour_pulse(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t v = U32(ctx->r4) & 3;  // four views' tables
    if ((load(rdram, camera_of_view(rdram, v), camera_record::condition_flags) & 1) == 0) return;
    const int32_t step = 2 * read_s32(rdram, frame_ticks);
    // The first channel decides for all three: zero there selects the default target.
    const bool own_target = read_u8(rdram, colour_pulse_targets + 3 * v) != 0;
    for (uint32_t k = 0; k < 3; ++k) {
        const int32_t target = read_u8(rdram, own_target ? colour_pulse_targets + 3 * v + k : colour_pulse_default_target + k);
        int32_t level = read_u8(rdram, colour_pulse_levels + 3 * v + k);
        const int32_t d = target - level;
        if (d != 0) {
            // The level lands on the target without passing it. With 2 ticks the step is 4, so a
            // level of 100 goes to 104, 108 and then 110 for a target of 110.
            if (std::abs(d) < step) {
                level = target;
            } else {
                level += d > 0 ? step : -step;
            }
        }
        write_u8(rdram, colour_pulse_levels + 3 * v + k, static_cast<uint8_t>(level));
        level = static_cast<uint8_t>(level);

        // The phase is 12 bits wide and its upper 8 are the byte angle: 0x450 gives 0x45. With the
        // wrap below, a speed of 32 repeats after 128 calls.
        const vaddr phase_at = colour_pulse_phases + 6 * v + 2 * k;
        const uint16_t phase = read_u16(rdram, phase_at);
        const float c = fn::byte_angle_cosf(rdram, ctx, static_cast<uint32_t>((phase >> 4) & 0xFF));
        // Level 127 is neutral. There, with a depth of 20, a cosine of 1 gives x = 20 and raises
        // the primitive colour by 20, while a cosine of -1 gives x = -20 and raises the
        // environment colour by 20.
        const int32_t x = S32(TRUNC_W_S(c * static_cast<float>(read_u8(rdram, colour_pulse_depths + 3 * v + k)))) + level - 127;
        const vaddr prim = level_prim_colours + 3 * v + k, env = level_env_colours + 3 * v + k;
        if (x >= 0) {
            write_u8(rdram, prim, static_cast<uint8_t>(read_u8(rdram, prim) + x));
        } else {
            write_u8(rdram, env, static_cast<uint8_t>(read_u8(rdram, env) - x));
        }
        write_u8(rdram, prim, saturated(read_u8(rdram, prim)));
        write_u8(rdram, env, saturated(read_u8(rdram, env)));
        write_u16(rdram, phase_at, static_cast<uint16_t>((phase + read_u8(rdram, colour_pulse_speeds + 3 * v + k)) & 0xFFF));
    }
    // Clearing the first byte drops the view's own target, so it has to be set again before each
    // call to stay in force.
    write_u8(rdram, colour_pulse_targets + 3 * v, 0);
}

// Colour bytes 0x10, 0x20, 0x30 with alpha 0xFF are packed as 0x102030FF. Only the low byte of
// each alpha argument and the low two bits of the view number are used.
RECOMP_FUNC void gfx_level_colours(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t pa = U32(ctx->r5) & 0xFF, ea = U32(ctx->r6) & 0xFF, v = U32(ctx->r7) & 3;
    auto rgb = [&](vaddr at) {
        return static_cast<uint32_t>(read_u8(rdram, at)) << 24 | static_cast<uint32_t>(read_u8(rdram, at + 1)) << 16 |
               static_cast<uint32_t>(read_u8(rdram, at + 2)) << 8;
    };
    FrameListWriter dl(rdram, U32(ctx->r4));
    dl.put(0xFA00F200, rgb(level_prim_colours + 3 * v) | pa);
    dl.put(0xFB000000, rgb(level_env_colours + 3 * v) | ea);
    ctx->r2 = reg_of(dl.position());
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_1510B9D0, 0x1510B9D0, 0),
    GAME_FUNC(level_colour_pulse, 0x1510CB10, 0),
    GAME_FUNC(gfx_level_colours, 0x1510CDB8, 0),
};
} // namespace

extern const FunctionTable world_pass_functions = functions;

} // namespace game
