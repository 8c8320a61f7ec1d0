/*
 * Rocks one kind of level object like a spring driven by a sine, scrolls the texture of another by
 * rewriting its vertices' t values, empties the decal slots and serves two attachment routines.
 * Both object updates keep their memory between frames in the object's word at 0x7C: a tick count
 * for the rocking, a heap block's address for the scroll. The attachment routines share
 * cutscene_kind_test. Arguments arrive in ctx registers and results go back in r2.
 */
#include "game/behaviours/block2/room_scenery.h"
#include "game/frame.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/display_list.h"
#include "game/kernel/heap.h"
#include "game/setpieces/handler_fields.h"
#include "game/tables.h"
#include "game/audio/positioned_sounds.h"
#include "game/hud/angles.h"
#include "game/modes/object_lists.h"
#include "game/setpieces/texture_frames.h"

namespace game {

namespace {

namespace rd = room_scenery_data;
using setpieces::Object;

constexpr uint32_t counter = 0x7C, velocity = 0x60;
constexpr uint32_t extra_push = 0x04;

// The scroll block made at the first call: a level block, freed with the room.
namespace scroll {
constexpr uint32_t size = 16, palette_index = 0x00, home = 0x04, speed = 0x08, spare = 0x0C;
}

// Corrects one turn at most, so the input must lie between -360 and 720: -10 gives 350 and 365
// gives 5, but 800 would give 440.
float wrap_once(float a) {
    if (a < 0.0f) return a + 360.0f;
    if (a >= 360.0f) return a - 360.0f;
    return a;
}

int32_t mod1024(int32_t v) {
    // The remainder keeps the sign of v, so -100 stays -100 here and becomes 924 below.
    v %= 1024;
    return v < 0 ? v + 1024 : v;
}

float byte_sin(uint8_t* rdram, recomp_context* ctx, uint32_t angle) {
    fn::byte_angle_sinf(rdram, ctx, angle & 0xFF);
    return ctx->f0.fl;
}

} // namespace

RECOMP_FUNC void dbobj_rocking_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    float a = o.f32(dbobj::angles);
    // The stored angle runs from 0 to 360; 350 is read as -10, so the pull follows the short way
    // round from 0.
    if (a > 180.0f) a -= 360.0f;
    int32_t n = o.s32(counter) + setpieces::frame_ticks(rdram);
    if (n >= 256) {
        fn::sound_play_3d(rdram, ctx, 15, 22000, 0, 0, 0, U32(int32_t{o.s16(dbobj::pos)}),
                          U32(int32_t{o.s16(dbobj::pos + 2)}), U32(int32_t{o.s16(dbobj::pos + 4)}), 500, 1000);
        // Subtracting keeps the spare ticks: 250 plus 9 gives 259, then 3. The count is also the
        // angle of the driving sine, so the sound plays once per full cycle.
        n -= 256;
    }
    o.u32(counter, U32(n));
    const float pull = read_f32(rdram, rd::rocking_floats), push = read_f32(rdram, rd::rocking_floats + 4);
    float v = o.f32(velocity) - a * pull;
    v += byte_sin(rdram, ctx, U32(n)) * push;
    if ((o.u8(dbobj::collision_flags) & extra_push) != 0) v += push;
    v *= read_f32(rdram, rd::rocking_floats + 8);
    o.f32(velocity, v);
    o.f32(dbobj::angles, wrap_once(o.f32(dbobj::angles) + v));
}

RECOMP_FUNC void dbobj_scroll_texture_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    vaddr block = o.u32(counter);
    if (block == 0) {
        block = heap::alloc(rdram, ctx, {scroll::size, heap::Owner::level});
        // The object's word is still 0 here, so the next call tries again.
        if (block == 0) return;
        o.u32(counter, block);
        fn::dl_find_texture_images(rdram, ctx, ptr(o.u32(dbobj::display_list)), into(block + scroll::palette_index));
        write_u16(rdram, block + scroll::home, read_u16(rdram, o.u32(dbobj::source_vertices) + dl_vertex::t));
        write_f32(rdram, block + scroll::speed, 0.0f);
        write_f32(rdram, block + scroll::spare, 0.0f);
    }
    uint32_t state = o.state();
    const uint32_t asset = (state == 0 || state == 2) ? rd::scroll_asset_running : rd::scroll_asset_stopped;
    const vaddr buffer = o.u32(dbobj::vertex_buffers + 4 * (read_u8(rdram, rd::frame_parity) & 1));
    const uint32_t count = read_u16(rdram, o.at + dbobj::vertex_count);
    const float ticks = static_cast<float>(setpieces::frame_ticks(rdram));
    float speed = read_f32(rdram, block + scroll::speed);
    // States 0 and 3 stand still, 2 speeds up and any other slows down. With 2 ticks a frame,
    // state 2 goes from 0 to 50, then 100, until it is held at 300.
    if (state == 0 || state == 3) {
        speed = 0.0f;
    } else if (state == 2) {
        speed = speed < 300.0f ? speed + 25.0f * ticks : 300.0f;
    } else if (speed > 100.0f) {
        speed -= 25.0f * ticks;
    } else {
        // Slow enough: stop once the texture passes its home phase.
        speed = 100.0f;
        const int32_t t0 = mod1024(read_s16(rdram, buffer + dl_vertex::t));
        const int32_t h = mod1024(read_s16(rdram, block + scroll::home));
        // Stops only if this step would reach or cross home. With h 100, a t0 of 150 cuts the step
        // to 50 and lands exactly on home, while 250 takes the full 100 and waits. A t0 below h
        // has to wrap round first.
        if (t0 >= h && static_cast<float>(t0) - speed <= static_cast<float>(h)) {
            speed = static_cast<float>(t0 - h);
            state = 3;
            o.state(3);
        }
    }
    write_f32(rdram, block + scroll::speed, speed);
    if (speed != 0.0f) {
        for (uint32_t i = 0; i < count; i++) {
            const vaddr t = buffer + dl_vertex::size * i + dl_vertex::t;
            write_u16(rdram, t, static_cast<uint16_t>(setpieces::trunc(static_cast<float>(read_s16(rdram, t)) - speed)));
        }
    }
    // t falls steadily and is only 16 bits wide, so it is brought back in time. 0x2800 is ten
    // times 1024, which leaves the phase used by the stop test unchanged; moving all vertices
    // together keeps their spacing.
    if (count != 0 && read_s16(rdram, buffer + dl_vertex::t) < -10240) {
        for (uint32_t i = 0; i < count; i++) {
            const vaddr t = buffer + dl_vertex::size * i + dl_vertex::t;
            write_u16(rdram, t, static_cast<uint16_t>(read_s16(rdram, t) + 0x2800));
        }
    }
    StackFrame frame(rdram, ctx, 8);
    const vaddr size = frame.at(0);
    write_u32(rdram, size, 0);
    const vaddr data = U32(fn::asset_load_inflate(rdram, ctx, asset, into(size), 3, 0));
    if (data == 0 || data == assets::NULL_ASSET) return;  // nothing loaded: no override
    // The palette is the last 0x200 bytes of the inflated data, so it can be placed only after the
    // loader has written the size.
    const vaddr palette = read_u32(rdram, block + scroll::palette_index) != 0 ? data + read_u32(rdram, size) - 0x200 : 0;
    fn::segment_override_add(rdram, ctx, o.at, ptr(data), ptr(palette), 4, 5);
}

RECOMP_FUNC void room_decals_clear(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < rd::room_decal_count; i++) {
        const vaddr slot = rd::room_decal_slots + 4 * i;
        const vaddr o = read_u32(rdram, slot);
        if (o != 0) fn::object_destroy(rdram, ctx, into(o));
        // Emptying the slot keeps a later call from destroying the same object twice.
        write_u32(rdram, slot, 0);
    }
}

RECOMP_FUNC void cutscene_kind_test(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t kind = read_u8(rdram, rd::cutscene_kind);
    ctx->r2 = read_u8(rdram, rd::cutscene_flag) == 1 && kind >= 11 && kind <= 13 ? 1 : 0;
}

RECOMP_FUNC void attach_call_unless_cutscene(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    if (fn::cutscene_kind_test(rdram, ctx) != 0) {
        ctx->r2 = 0;
        return;
    }
    ctx->r2 = call_address(rdram, ctx, read_u32(rdram, rd::attach_routine), object);
}

RECOMP_FUNC void attach_hide_in_cutscene(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const uint32_t word = read_u32(rdram, object + 0x60);
    const bool hide = fn::cutscene_kind_test(rdram, ctx) != 0;
    // The bit is set or cleared on every call, so it follows the test with no separate reset; the
    // rest of the word is kept.
    write_u32(rdram, object + 0x60, hide ? word | 0x20000u : word & ~0x20000u);
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(dbobj_rocking_update, 0x150C4D20, 0),
    GAME_FUNC(dbobj_scroll_texture_update, 0x150C4E9C, 0),
    GAME_FUNC(room_decals_clear, 0x150C522C, 0),
    GAME_FUNC(cutscene_kind_test, 0x150C5280, 0),
    GAME_FUNC(attach_call_unless_cutscene, 0x150C52CC, 0),
    GAME_FUNC(attach_hide_in_cutscene, 0x150C5310, 0),
};
} // namespace

extern const FunctionTable rocking_scroll_functions = functions;

} // namespace game
