/*
 * Builds a fixed-point matrix for the visible scenery objects and emits the display list commands
 * that draw them. The objects come from the per-view lists of index and depth that
 * dbobj_visibility_update fills, so that has to run first. dbobj_matrices_build stores each matrix
 * by object index in the buffer chosen by the frame parity, and dbobj_draw_pass reads the same
 * slot, so both must see the same parity. The pass hands the list position to dbobj_draw for each
 * object and takes back the new one.
 */
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/display_list.h"
#include "game/gfx/matrix.h"
#include "game/gfx/scenery.h"
#include "game/gfx/viewports.h"
#include "game/gfx/world_pass.h"
#include "game/kit.h"
#include "game/modes/frame_lists.h"
#include "game/screen_globals.h"
#include "game/behaviours/block2/ambient_effects.h"
#include "game/characters/player_stats.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/cone_filter.h"
#include "game/hud/matrices.h"
#include "game/lights/lights.h"
#include "game/framework/screen_passes.h"
#include "game/gfx/setpiece_links.h"

namespace game {

using namespace scenery_state;

namespace {

constexpr vaddr view_light_blend = 0x800D9E21;
constexpr uint32_t matrix_bytes = 64;
// Start of segment 1, which dbobj_draw points at the object's vertices. Adding vertices -
// segment_base to a segment 1 address gives the real one: 0x01000040 becomes vertices + 0x40.
constexpr uint32_t segment_base = 0x01000000;
// A kind in this range names a character slot as kind - 100, so 101 to 124 stand for slots 1 to
// 24.
constexpr uint8_t first_character_kind = 101, last_character_kind = 124;

uint32_t parity(uint8_t* rdram) { return read_u8(rdram, frame_parity) & 1; }

// Turns the last view's index into a count of 0 to 4: -1 gives 0, 0 gives 1, and 7 is held to 3
// and gives 4.
uint32_t view_total(uint8_t* rdram) {
    const int32_t last = read_s32(rdram, last_view_index);
    return last < 0 ? 0 : static_cast<uint32_t>(last > 3 ? 3 : last) + 1;
}

bool player_active(uint8_t* rdram, recomp_context* ctx, uint32_t v) {
    return fn::func_150859AC(rdram, ctx, v, 0u) != 0;
}

// The view's table entry points to a word that holds the list's address, hence the two reads. A
// list entry is four bytes, the object index and then its depth.
vaddr visible_list(uint8_t* rdram, uint32_t v) {
    return read_u32(rdram, read_u32(rdram, dbobj_visible_lists + 4 * v));
}

// A character-following object: scaled, at the character's first joint
// lifted by its height, and its position written back for the other passes.
void follow_character(uint8_t* rdram, recomp_context* ctx, vaddr o, uint32_t slot, vaddr temp) {
    fn::mtx_scale(rdram, ctx, into(temp), read_f32(rdram, o + dbobj::scale), read_f32(rdram, o + dbobj::scale + 4),
                  read_f32(rdram, o + dbobj::scale + 8));
    const vaddr c = character_of_slot(slot);
    const vaddr joints = load(rdram, c, character_record::joints);
    // Byte 48 of a matrix is where its translation starts, so this takes the position of the first
    // joint. Without joints the character's own position is used, and the object is neither lifted
    // nor written back.
    const vaddr from = joints == 0 ? c + character_record::pos.offset : joints + 48;
    for (uint32_t k = 0; k < 3; k++) write_u32(rdram, temp + 48 + 4 * k, read_u32(rdram, from + 4 * k));
    if (joints == 0) return;
    const float lift = static_cast<float>(load(rdram, c, character_record::placement_value));
    fn::mtx_translate_local(rdram, ctx, into(temp), 0.0f, lift, 0.0f);
    // Runs after the lift so that the stored position includes it. The fraction is cut toward
    // zero: 12.9 becomes 12 and -12.9 becomes -12.
    for (uint32_t k = 0; k < 3; k++) {
        write_u16(rdram, o + dbobj::pos + 2 * k, static_cast<uint16_t>(trunc_w_s(read_f32(rdram, temp + 48 + 4 * k))));
    }
}

} // namespace

RECOMP_FUNC void dbobj_matrices_build(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 0x18 + matrix_bytes);
    const vaddr temp = frame.at(0x18);
    const uint32_t p = parity(rdram);
    const vaddr buffer = read_u32(rdram, read_u32(rdram, dbobj_matrix_buffers + 4 * p));
    for (uint32_t v = 0; v < view_total(rdram); v++) {
        if (!player_active(rdram, ctx, v)) continue;
        const vaddr list = visible_list(rdram, v);
        for (uint32_t n = 0; n < read_u16(rdram, dbobj_visible_counts + 2 * v); n++) {
            const uint32_t i = read_u16(rdram, list + 4 * n);
            const vaddr o = dbobj_at(rdram, i);
            // Indexed by object and not by place in the list, so an object seen in two views has
            // one slot, which is simply written again.
            const vaddr out = buffer + matrix_bytes * i;
            const uint8_t kind = read_u8(rdram, o + dbobj::matrix_kind);
            // The identity flag wins over the kind. Below 3 the object's own matrix is built, 3
            // leaves the slot as it was, 101 to 124 follow a character, and the remaining kinds
            // copy the shared matrix of this parity.
            if ((read_u8(rdram, o + dbobj::flags) & dbobj::identity_matrix) != 0) {
                fn::mtx_identity_fixed(rdram, ctx, into(out));
            } else if (kind < 3) {
                fn::dbobj_build_matrix(rdram, ctx, into(temp), ptr(o));
                fn::mtx_to_fixed(rdram, ctx, ptr(temp), into(out));
            } else if (kind == 3) {
                continue;
            } else if (kind >= first_character_kind && kind <= last_character_kind) {
                follow_character(rdram, ctx, o, kind - 100u, temp);
                fn::mtx_to_fixed(rdram, ctx, ptr(temp), into(out));
            } else {
                fn::mtx_to_fixed(rdram, ctx, ptr(dbobj_shared_matrices + matrix_bytes * p), into(out));
            }
        }
    }
}

RECOMP_FUNC void dbobj_draw_pass(uint8_t* rdram, recomp_context* ctx) {
    vaddr at = U32(ctx->r4);
    const uint32_t pass = U32(ctx->r5) != 0 ? 16 : 0;
    const uint32_t v = static_cast<uint32_t>(static_cast<int16_t>(U32(ctx->r6))) & 3;
    const uint32_t p = parity(rdram);
    // The writer is made anew for each command because the emitters called in between take and
    // return a bare address; at is the one position they all share.
    auto put = [&](DlCommand c) {
        FrameListWriter dl(rdram, at);
        dl.put(c);
        at = dl.position();
    };
    at = fn::draw_nothing(rdram, ctx, ptr(at), 0u);
    // The first value is a mask of mode bits to keep and the second holds bits to set, so this
    // clears 0x5C0000 and the next command sets 0x020000.
    put(dl::geometry_mode(0xA3FFFF, 0));
    put(dl::geometry_mode(0xFFFFFF, 0x00020000));
    at = U32(fn::light_set_emit_cached(rdram, ctx, into(at), ptr(read_u32(rdram, world_pass_state::view_light_sets + 4 * v)),
                                       static_cast<uint32_t>(read_u8(rdram, world_pass_state::view_light_set_size)),
                                       static_cast<uint32_t>(read_u8(rdram, view_light_blend)),
                                       ptr(world_pass_state::view_ambient_records + 16 * v + 8 * p)));
    const vaddr list = visible_list(rdram, v);
    const vaddr matrices = read_u32(rdram, read_u32(rdram, dbobj_matrix_buffers + 4 * p));
    for (uint32_t n = 0; n < read_u16(rdram, dbobj_visible_counts + 2 * v); n++) {
        const uint32_t i = read_u16(rdram, list + 4 * n);
        const uint32_t depth = read_u16(rdram, list + 4 * n + 2);
        at = U32(fn::dbobj_draw(rdram, ctx, into(at), ptr(dbobj_at(rdram, i)), ptr(matrices + matrix_bytes * i), v, depth, pass));
    }
    // Drawn objects load their matrices without pushing, so there is nothing to pop and the
    // identity is loaded over the last one.
    put(dl::matrix(dl::mtx_load | dl::mtx_no_push, identity_fixed_matrix));
    put(dl::geometry_mode(0xAFFDFF, 0));
    put(dl::geometry_mode(0xFFFFFF, 0x00020000));
    ctx->r2 = reg_of(at);
}

// Returns the new list position, or the one it was given when the object is invisible, belongs to
// the other pass or overruns the list. In the last case the next writer overwrites the commands.
// The depth argument is not read.
RECOMP_FUNC void dbobj_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4);
    const vaddr o = U32(ctx->r5), m = U32(ctx->r6);
    const uint32_t v = U32(ctx->r7) & 3;
    const uint32_t pass = arg_word(rdram, ctx, 5);
    ctx->r2 = reg_of(start);
    const uint32_t fade = read_u8(rdram, o + dbobj::view_fades + v), own = read_u8(rdram, o + dbobj::opacity);
    // The view's fade and the object's own opacity multiply as fractions of 255: 128 and 128 give
    // 64. Small products round down to 0, such as 15 * 16 / 255, and the object is skipped.
    const uint32_t a = fade == 255 && own == 255 ? 255 : fade * own / 255;
    if (a == 0) return;
    const uint8_t looks = read_u8(rdram, o + dbobj::collision_flags);
    // A fully opaque object is drawn when the pass value differs from its flag bit, so one with
    // the bit clear is drawn in pass 16 and not in pass 0. A fading object is drawn in pass 0
    // whatever the bit says.
    const bool drawn = a == 255 ? pass != (looks & dbobj::second_pass) : pass == 0;
    if (!drawn) return;

    vaddr at = start;
    auto put = [&](DlCommand c) {
        FrameListWriter dl(rdram, at);
        dl.put(c);
        at = dl.position();
    };
    const float x = static_cast<float>(read_s16(rdram, o + dbobj::pos));
    const float y = static_cast<float>(read_s16(rdram, o + dbobj::pos + 2)) + read_f32(rdram, o + dbobj::height_offset);
    const float z = static_cast<float>(read_s16(rdram, o + dbobj::pos + 4));
    const uint16_t lights = read_u16(rdram, o + dbobj::tree_test);
    // The first flag that matches wins, so an object gets at most one of the three light calls.
    if ((lights & dbobj::light_by_yaw) != 0) {
        at = fn::draw_stub_a(rdram, ctx, ptr(at), x, y, z, read_f32(rdram, o + dbobj::angles + 4), v);
    } else if ((lights & dbobj::light_by_word) != 0) {
        const float value = static_cast<float>(read_s32(rdram, o + dbobj::attached_light));
        at = fn::draw_stub_a(rdram, ctx, ptr(at), x, y, z, value, v);
    } else if ((lights & dbobj::light_plain) != 0) {
        at = fn::draw_stub_b(rdram, ctx, ptr(at), x, y, z, v);
    }
    put(dl::pipe_sync());
    put(dl::move_word(dl::mw_segment, 8 * 4, a < 255 ? fading_render_block : opaque_render_block));
    // The bit is either set or cleared for each object, so the choice made for the previous one
    // does not carry over.
    put((looks & dbobj::geometry_bit) != 0 ? dl::geometry_mode(0xFFFFFF, 0x00400000) : dl::geometry_mode(0xBFFFFF, 0));
    put(dl::geometry_mode(0xFFFFFF, 0x00020000));
    at = U32(fn::gfx_level_colours(rdram, ctx, into(at), 255u, a, v));
    at = U32(fn::segment_override_emit(rdram, ctx, into(at), o));
    if (pass == 0) put(dl::geometry_mode(0xFFFFFF, 0x00110000));
    const uint32_t vertices = read_u32(rdram, o + dbobj::vertex_buffers + 4 * parity(rdram));
    // Must come before the model's commands, whose segment 1 addresses resolve to this frame's
    // vertex buffer.
    put(dl::move_word(dl::mw_segment, 1 * 4, vertices));
    put(dl::matrix(dl::mtx_load | dl::mtx_no_push, m));
    put(dl::geometry_mode(0xF7FFFF, 0));
    if ((lights & dbobj::scroll_texture) != 0) at = U32(fn::texture_scroll_tiles(rdram, ctx, into(at)));
    const vaddr model = read_u32(rdram, o + dbobj::display_list);
    if ((read_u8(rdram, o + dbobj::flags) & dbobj::cull_triangles) != 0) {
        at = U32(fn::dl_copy_cull_triangles(rdram, ctx, ptr(model), into(at),
                                            ptr(world_pass_state::view_matrices + matrix_bytes * v), 0u, 0u,
                                            vertices - segment_base));
    } else {
        put(dl::call_display_list(model));
    }
    // Clears 0x110000, the bits set above in pass 0, so they do not reach the next object.
    put(dl::geometry_mode(0xEEFFFF, 0));
    put(dl::pipe_sync());
    // An object that takes the frame list past its limit is not drawn at all.
    ctx->r2 = reg_of(frame_list_beyond_limit(rdram, at) ? start : at);
}

namespace {
// Also registers the functions defined in scenery_visibility.cpp, which has no table of its own;
// one added there has to be listed here.
const GameFunction functions[] = {
    GAME_FUNC(dbobj_face_player_update, 0x15112520, 0),
    GAME_FUNC(dbobj_visibility_update, 0x15112A80, 0),
    GAME_FUNC(dbobj_update_flags, 0x15113180, 0),
    GAME_FUNC(dbobj_matrices_build, 0x15113218, 0),
    GAME_FUNC(dbobj_draw_pass, 0x151135C4, 0),
    GAME_FUNC(dbobj_draw, 0x151137D4, 0),
    GAME_FUNC(dbobj_companions_update, 0x15113C88, 0),
    GAME_FUNC(dbobj_update_all, 0x15113E54, 0),
};
} // namespace

extern const FunctionTable scenery_functions = functions;

} // namespace game
