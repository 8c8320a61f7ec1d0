// One posed character drawn as display-list commands, and the values and
// tiles its drawing uses.
#include "game/chardraw/model_emission.h"

#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/chardraw/type_assets.h"
#include "game/framework/state_resets.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/host_hooks.h"
#include "game/kernel/segment_library.h"
#include "game/modes/frame_lists.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/behaviours/block1/character_behaviours.h"
#include "game/lights/lights.h"

namespace game {

using namespace emission_data;
namespace cr = character_record;

namespace {

// Guards the per-view light array: a view of 4 or more is given a null light list instead of
// indexing past the character's four.
constexpr uint32_t max_views = 4;
constexpr uint32_t list_entries = 7;          // type-list entries with display data
constexpr uint32_t segment_model = 1, segment_matrices = 3, segment_render_mode = 8;
// lit_mode doubles as the mask for the two draw-flag bits and as the case where both are set, so
// the possible cases are 0, 0x04, 0x08 and 0x0C.
constexpr uint32_t lit_mode = 0x0C, ambient_lit_mode = 0x08, shade_mode = 0x04;
constexpr uint8_t keep_forever = 255;
constexpr uint32_t room_with_overlay = 29;
// Clearing the top three address bits leaves the physical address, which is the form the matrix
// command carries.
constexpr uint32_t identity_physical = char_identity_matrix & 0x1FFFFFFF;

// Geometry-mode commands: the bits kept, the bits set.
constexpr DlCommand no_culling = dl::geometry_mode(0xFFF9FF, 0);
// The first argument is a keep mask, so 0xFFFFFF only adds bits. back_not_front has to drop 0x200
// as well as set 0x400, because setting alone would leave both faces culled.
constexpr DlCommand cull_front = dl::geometry_mode(0xFFFFFF, 0x200);
constexpr DlCommand cull_back = dl::geometry_mode(0xFFFFFF, 0x400);
constexpr DlCommand back_not_front = dl::geometry_mode(0xFFFDFF, 0x400);
constexpr DlCommand lighting_on = dl::geometry_mode(0xFFFFFF, 0x00020000);
constexpr DlCommand shade_bit_off = dl::geometry_mode(0xBFFFFF, 0);
constexpr DlCommand both_on = dl::geometry_mode(0xFFFFFF, 0x00420000);
// 0xBDFFFF is 0xFFFFFF without 0x420000, so this clears exactly the two bits that both_on sets.
constexpr DlCommand both_off = dl::geometry_mode(0xBDFFFF, 0);

// The segment table holds one word per segment, so segment 3 is written at byte offset 12.
DlCommand segment(uint32_t n, uint32_t address) { return dl::move_word(dl::mw_segment, 4 * n, address); }
DlCommand fog_colour(uint32_t rgba) { return {0xF8000000, rgba}; }
DlCommand prim_colour(uint32_t rgba) { return dl::prim_color(0xF2, 0, rgba); }

// A null level header counts as fog off, which keeps the flag from being read through a null
// address.
uint32_t level_fog_on(uint8_t* rdram) {
    const vaddr info = read_u32(rdram, state_data::level_info_header);
    return info != 0 ? read_u16(rdram, info + level_fog_flag) : 0;
}

// The colour words char_draw_colours writes, in its output order.
struct Colours {
    // One word per colour component. fog_alpha stands apart because it is used even when the
    // level's fog colour replaces the three fog components.
    uint32_t prim[3], env[3], fog[3], fog_alpha;
};

// Everything between the two matrix-group hooks; returns the cursor.
vaddr emit_model(uint8_t* rdram, recomp_context* ctx, vaddr dl, uint32_t slot, uint32_t view, vaddr matrices,
                 uint32_t alpha, vaddr values, uint32_t mode, uint32_t setup, const StackFrame& frame) {
    using namespace type_assets;
    const vaddr c = character_of_slot(slot);
    uint32_t type = load(rdram, c, cr::type);
    uint32_t lod = load(rdram, c, cr::model_pair);
    // In these modes the type and level of detail come from the character's current list entry,
    // not from its own fields. The output word is cleared first so that the level is 0 if the call
    // leaves it alone.
    if (mode == draw_mode::alternate || mode == draw_mode::afterimage || mode == draw_mode::list_entry) {
        const vaddr lod_out = frame.at(0x100);
        write_u32(rdram, lod_out, 0);
        type = U32(fn::char_list_current(rdram, ctx, ptr(c), into(lod_out))) & 0xFF;
        lod = read_u32(rdram, lod_out);
    }
    // Every early return from here to the data check hands back the cursor unmoved: no setup list
    // has been emitted yet, so none needs restoring, and the type is not kept alive by this draw.
    if (fn::char_type_ensure_loaded(rdram, ctx, into(c), type, lod, mode == draw_mode::alternate ? 0u : 1u) != 0) return dl;
    // Both values index arrays below: type the per-type tables, lod the pairs in the character's
    // models field.
    if (type >= type_count || lod >= list_entries) return dl;
    // Each level of detail has two model pointers, one for even and one for odd frames. Level 2 on
    // an odd frame reads models[5].
    const vaddr data = load(rdram, c, cr::models[2 * lod + (read_u8(rdram, frame_parity) & 1)]);
    if (data == 0) return dl;
    {
        // The writer lives only in this scope because the next two calls append commands
        // themselves. They take the cursor and return the advanced one; a writer kept across them
        // would overwrite their output.
        FrameListWriter out(rdram, dl);
        out.put(setup != 0 ? dl::call_display_list(setup_list) : dl::pipe_sync());
        dl = out.position();
    }
    dl = U32(fn::char_face_segments(rdram, ctx, into(dl), slot));
    dl = U32(fn::char_texture_scroll_tiles(rdram, ctx, into(dl), slot));

    const vaddr outs = frame.at(0x108);
    // The ten words are cleared before their addresses are passed on. They are laid out as prim,
    // env and fog with three components each, then the fog alpha at byte 36, which is the order
    // the loop below unpacks.
    for (uint32_t i = 0; i < 10; i++) write_u32(rdram, outs + 4 * i, 0);
    fn::char_draw_colours(rdram, ctx, ptr(c), view, alpha, ptr(values), into(outs), into(outs + 4), into(outs + 8), into(outs + 12), into(outs + 16),
                          into(outs + 20), into(outs + 24), into(outs + 28), into(outs + 32), into(outs + 36));
    Colours k;
    for (uint32_t i = 0; i < 3; i++) {
        k.prim[i] = read_u32(rdram, outs + 4 * i);
        k.env[i] = read_u32(rdram, outs + 12 + 4 * i);
        k.fog[i] = read_u32(rdram, outs + 24 + 4 * i);
    }
    k.fog_alpha = read_u32(rdram, outs + 36);

    FrameListWriter out(rdram, dl);
    out.put(segment(segment_matrices, matrices));
    // The segment base lies model_header bytes before the data, so a segmented address with that
    // offset resolves to the data itself.
    out.put(segment(segment_model, data - type_assets::model_header));
    // The mode outranks the alpha: a list-entry or alternate draw takes its own render modes even
    // when translucent. Otherwise alpha 254 is already translucent and only 255 is opaque.
    const vaddr render_list = mode == draw_mode::list_entry || mode == draw_mode::alternate ? alternate_mode_list
                              : alpha < 255                                               ? translucent_mode_list
                                                                                          : opaque_mode_list;
    out.put(segment(segment_render_mode, render_list));
    // Both cull bits are cleared before one is set, so whatever an earlier list left behind cannot
    // cull both faces. A mirrored draw culls front faces because mirroring reverses the winding.
    out.put(no_culling);
    out.put(mode == draw_mode::mirrored ? cull_front : cull_back);
    bool lit = false;
    // Only the 0x0C case is lit unconditionally. The 0x08 case is lit while the ambient word is
    // nonzero, and 0 and 0x04 leave lighting off; 0x04 gets its darkening from char_light_shade
    // instead.
    switch (load(rdram, c, cr::draw_flags) & lit_mode) {
    case lit_mode:
        out.put(lighting_on);
        out.put(shade_bit_off);
        lit = true;
        break;
    case ambient_lit_mode:
        lit = read_u32(rdram, ambient_changed) != 0;
        out.put(lit ? both_on : both_off);
        break;
    default:
        out.put(both_off);
        break;
    }
    // Comes after the switch so that it overrides whatever the draw flags chose, and it also
    // suppresses the light set below.
    if (mode == draw_mode::alternate) {
        out.put(both_off);
        lit = false;
    }
    dl = out.position();
    if (lit) {
        const auto whole = [&](uint32_t i) { return U32(trunc_w_s(load(rdram, c, cr::pos[i]))); };
        // Bit 8 is set on the character's first draw or while the light flag is on. A later draw
        // with the flag off passes 2, the first draw passes 10. This must be read before
        // drawn_once is stored further down.
        const uint32_t flags = (load(rdram, c, cr::drawn_once) == 0 ? 10u : 2u) | (read_u8(rdram, light_flag) != 0 ? 8u : 0u);
        const uint32_t parity = read_u8(rdram, frame_parity) & 1;
        dl = U32(fn::light_set_emit(rdram, ctx, into(dl), view, whole(0), whole(1), whole(2), load(rdram, c, cr::floor_word),
                                    into(view < max_views ? load(rdram, c, cr::lights[view]) : 0u),
                                    U32(load(rdram, c, cr::light_count)), into(load(rdram, c, cr::light_state) + 8 * parity),
                                    into(c + cr::light_blend), 2u, into(c + cr::colour_a), flags, into(light_argument)));
    }

    // The parts, with the colour registers re-sent only when a part switches
    // between plain and the character's colours.
    enum class Current { none, plain, character } current = Current::none;
    const uint32_t parts = type_half(rdram, char_type_display_list_counts, type);
    const uint32_t hidden = load(rdram, c, cr::part_flags), plain = load(rdram, c, cr::plain_parts);
    const vaddr lists = type_word(rdram, char_type_display_lists, type);
    const vaddr alt_lists = type_word(rdram, char_type_display_lists_alt, type);
    const bool fog = level_fog_on(rdram) != 0;
    out = FrameListWriter(rdram, dl);
    for (uint32_t i = 0; i < parts; i++) {
        // The flag words have 32 bits, so the index wraps: part 33 shares bit 1 with part 1. The
        // modulo also keeps the shift below the width of the word.
        const uint32_t bit = 1u << (i % 32);
        // Skipping before the colour choice means a hidden part neither emits colours nor changes
        // which set counts as current.
        if ((hidden & bit) != 0) continue;
        if ((plain & bit) != 0) {
            if (current != Current::plain) {
                // The pipe sync lets primitives still being drawn finish before the colour
                // registers change under them.
                out.put(dl::pipe_sync());
                out.put(fog_colour(0x000000FF));
                out.put(prim_colour(0));
                out.put(dl::env_color(0x000000FF));
                current = Current::plain;
            }
        } else if (current != Current::character) {
            out.put(dl::pipe_sync());
            // Level fog replaces only the colour. The alpha stays the character's own fog level in
            // both branches.
            if (fog) {
                out.put(fog_colour(dl::color_word(read_u8(rdram, level_fog_colour), read_u8(rdram, level_fog_colour + 1),
                                                  read_u8(rdram, level_fog_colour + 2), k.fog_alpha)));
            } else {
                out.put(fog_colour(dl::color_word(k.fog[0], k.fog[1], k.fog[2], k.fog_alpha)));
            }
            out.put(prim_colour(dl::color_word(k.prim[0], k.prim[1], k.prim[2], 0)));
            // The draw's alpha travels in the environment colour; the primitive colour's alpha is
            // fixed at 0.
            out.put(dl::env_color(dl::color_word(k.env[0], k.env[1], k.env[2], alpha)));
            current = Current::character;
        }
        if (mode == draw_mode::alternate) {
            // A type without alternate lists draws nothing here, though its colour commands have
            // already been emitted.
            if (alt_lists != 0) out.put(dl::call_display_list(read_u32(rdram, alt_lists + 4 * i)));
        } else {
            fn::util_mtx_identity_fixed(rdram, ctx, into(char_identity_matrix));
            // Loading without a push replaces the current matrix, so a transform left by the
            // previous part's list does not carry into this one.
            out.put(dl::matrix(dl::mtx_no_push | dl::mtx_load, identity_physical));
            out.put(dl::call_display_list(read_u32(rdram, lists + 4 * i)));
        }
    }
    dl = out.position();
    // Reached only when a model was really emitted, so a failed load neither refreshes the type's
    // counter nor uses up the first-draw light flag.
    fn::char_type_keep_alive(rdram, ctx, ptr(c));
    store(rdram, c, cr::drawn_once, 1);
    // Attachments go in before back_not_front, while the mirrored draw's culling has not yet been
    // switched back.
    if (mode == draw_mode::mirrored) {
        dl = U32(fn::char_draw_attachments(rdram, ctx, into(dl), into(c), view, 1u));
    }
    out = FrameListWriter(rdram, dl);
    if (setup != 0) out.put(dl::call_display_list(restore_list));
    if (mode == draw_mode::mirrored) out.put(back_not_front);
    return out.position();
}

} // namespace

// The push and pop hooks bracket every path, including those where emit_model returns early, so
// they stay balanced. The cursor is read again from a0 after the push hook, which lets commands
// the hook appends there survive.
RECOMP_FUNC void char_draw_model(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dl_in = U32(ctx->r4);
    const uint32_t slot = U32(ctx->r5), view = U32(ctx->r6) & 0xFFFF;
    const vaddr matrices = U32(ctx->r7);
    const uint32_t alpha = arg_word(rdram, ctx, 4) & 0xFF;
    const vaddr values = arg_word(rdram, ctx, 5);
    const uint32_t mode = arg_word(rdram, ctx, 6);
    const uint32_t setup = arg_word(rdram, ctx, 7);
    vaddr dl;
    {
        // The console frame the hooks read: the draw mode (seventh
        // argument) at sp+0x168, the cursor in a0 and the slot in a1. The
        // frame keeps its own copy of the mode there: the caller's stack
        // word lies at that place only while nothing stands between the
        // frames.
        StackFrame frame(rdram, ctx, 0x16C);
        write_u32(rdram, frame.at(0x168), mode);
        ctx->r4 = reg_of(dl_in);
        ctx->r5 = reg_of(slot);
        hooks::tag_object_matrix_push(rdram, ctx);
        dl = emit_model(rdram, ctx, U32(ctx->r4), slot, view, matrices, alpha, values, mode, setup, frame);
    }
    // The end cursor is placed in v0 before the pop hook runs, so the hook finds it there.
    ctx->r2 = reg_of(dl);
    hooks::tag_object_matrix_pop(rdram, ctx);
}

// Writes through ten output addresses taken from the stack. The level colours are packed three
// bytes per view, so view 2 starts at byte 6; the view is not range-checked here.
RECOMP_FUNC void char_draw_colours(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t view = U32(ctx->r5);
    const vaddr values = U32(ctx->r7);
    vaddr outs[10];
    for (uint32_t i = 0; i < 10; i++) outs[i] = arg_word(rdram, ctx, 4 + i);
    for (uint32_t i = 0; i < 3; i++) {
        write_u32(rdram, outs[i], read_u8(rdram, level_prim_colours + 3 * view + i));
        write_u32(rdram, outs[3 + i], read_u8(rdram, level_env_colours + 3 * view + i));
        write_u32(rdram, outs[6 + i], 0);
    }
    // This word is the one char_fog_level stores. It is written before the tint call, which
    // receives the addresses of all four fog words and so finds them already filled.
    write_u32(rdram, outs[9], read_u32(rdram, values + 12));
    if (load(rdram, c, cr::tint_mode) != 0) {
        fn::func_1502EC34(rdram, ctx, ptr(c), into(outs[6]), into(outs[7]), into(outs[8]), into(outs[9]));
    }
}

// Fills the first three value words and leaves the fourth to char_fog_level. In the 0x04 case the
// two colours are averaged and inverted: components 100 and 60 sum to 160 and give 255 - 80 = 175.
// Other cases write 255.
RECOMP_FUNC void char_light_shade(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_of_slot(U32(ctx->r4));
    const vaddr values = U32(ctx->r5);
    const bool shaded = (load(rdram, c, cr::draw_flags) & lit_mode) == shade_mode;
    for (uint32_t i = 0; i < 3; i++) {
        const uint32_t sum = U32(load(rdram, c, cr::colour_a[i])) + load(rdram, c, cr::colour_b[i]);
        write_u32(rdram, values + 4 * i, shaded ? 255 - sum / 2 : 255);
    }
}

// Fog is linear in 1/w between two reciprocal depths. The level's range values are mapped onto the
// span from 1/far to 1/near, so lo belongs to the distant end, where fog is full, and hi to the
// near end, where it is absent.
RECOMP_FUNC void char_fog_level(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr values = U32(ctx->r5);
    const uint32_t view = U32(ctx->r6) & 0xFFFF;
    const float near = read_f32(rdram, view_depth_near), far = read_f32(rdram, view_depth_far);
    // A zero depth takes a stored default in place of the division; w is treated the same way
    // below.
    const float a = near == 0.0f ? read_f32(rdram, fog_near_default) : 1.0f / near;
    const float b = far == 0.0f ? read_f32(rdram, fog_far_default) : 1.0f / far;
    const float k = (a - b) * read_f32(rdram, fog_scale);
    const float lo = static_cast<float>(read_u16(rdram, level_fog_range)) * k + b;
    const float hi = static_cast<float>(read_u16(rdram, level_fog_range + 2)) * k + b;
    StackFrame frame(rdram, ctx, 0x38);
    const vaddr out = frame.at(0x20);
    fn::mtx_xform_point_w(rdram, ctx, ptr(world_clip_matrices + 64 * view), load(rdram, c, cr::pos[0]),
                          load(rdram, c, cr::pos[1]), load(rdram, c, cr::pos[2]), into(out), into(out + 4), into(out + 8),
                          into(out + 12));
    const float w = read_f32(rdram, out + 12);
    const float q = w == 0.0f ? read_f32(rdram, fog_w_default) : 1.0f / w;
    // With lo 0.001 and hi 0.005, q 0.002 gives f 0.75 and a stored 63. A negative q counts as
    // unfogged and stores 255. The two range tests also catch lo equal to hi, so the division is
    // not reached with a zero divisor.
    const float f = q < 0.0f || hi <= q ? 0.0f : q <= lo ? 1.0f : (q - hi) / (lo - hi);
    write_u32(rdram, values + 12, U32(trunc_w_s((1.0f - f) * 255.0f)));
}

RECOMP_FUNC void char_texture_scroll_tiles(uint8_t* rdram, recomp_context* ctx) {
    using namespace type_assets;
    const vaddr dl = U32(ctx->r4);
    const uint32_t slot = U32(ctx->r5);
    const vaddr c = character_of_slot(slot);
    const uint32_t type = load(rdram, c, cr::type);
    // The incoming cursor is the default result, so the returns below that emit nothing still give
    // the caller a valid position.
    ctx->r2 = reg_of(dl);
    if (type == 137 || type == 186) {
        ctx->r2 = reg_of(fn::char_timer_gauge_scroll(rdram, ctx, into(dl), into(c)));
        return;
    }
    // Picks the texture record whose size bounds the tiles; types not named here use record 0.
    const uint32_t e = type == 0 ? 14 : type == 150 ? 7 : type == 40 ? 4 : type >= 1 && type <= 4 ? 5 : 0;
    if (type >= type_count) return;
    const vaddr records = type_word(rdram, char_type_textures, type);
    // A type with fewer texture records has no scroll tiles to size.
    if (records == 0 || e >= type_half(rdram, char_type_texture_counts, type)) return;
    const vaddr r = records + texture_record_size * e;
    // Tile coordinates are in quarter texels within 12 bits. A size of 32 gives 126, half a texel
    // short of the edge, and the + 2 on the scroll below shifts the start by the same half texel.
    const uint32_t lrs = (read_u16(rdram, r + 8) * 4u - 2) & 0xFFF, lrt = (read_u16(rdram, r + 10) * 4u - 2) & 0xFFF;
    FrameListWriter out(rdram, dl);
    for (uint32_t i = 0; i < 2; i++) {
        const uint32_t uls = U32(load(rdram, c, cr::tex_scroll_s[i]) + 2) & 0xFFF;
        const uint32_t ult = U32(load(rdram, c, cr::tex_scroll_t[i]) + 2) & 0xFFF;
        // Scroll pair 0 goes to tile 5 and pair 1 to tile 4.
        out.put(dl::tile_size(5 - i, uls, ult, lrs, lrt));
    }
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void char_type_keep_alive(uint8_t* rdram, recomp_context* ctx) {
    using namespace type_assets;
    const vaddr c = U32(ctx->r4);
    const uint32_t type = load(rdram, c, cr::type);
    if (type >= type_count) return;
    const vaddr keep = type_keep_alive + type;
    // This test precedes the keep_forever one, so in this room even a type marked to stay is cut
    // to 2.
    if (read_u8(rdram, preload_flag) == 0 && read_u32(rdram, state_data::current_room) == room_with_overlay) {
        write_u8(rdram, keep, 2);
        return;
    }
    const uint8_t k = read_u8(rdram, keep);
    if (k == keep_forever) return;
    const vaddr placement = load(rdram, c, cr::placement_rec);
    // A character without a placement record is treated like one whose placement gives 0, and its
    // type gets the short count of 3.
    const uint8_t t = placement != 0 ? read_u8(rdram, placement + placement_keep_alive) : 0;
    if (t == keep_forever) return;
    if (t == 0) {
        write_u8(rdram, keep, 3);
        return;
    }
    if (k < t * 30u) write_u8(rdram, keep, static_cast<uint8_t>(t * 30u));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_draw_colours, 0x1502CC34, 0),
    GAME_FUNC(char_draw_model, 0x1502CCFC, 0),
    GAME_FUNC(char_light_shade, 0x1502D54C, 0),
    GAME_FUNC(char_fog_level, 0x1502D630, 0),
    GAME_FUNC(char_texture_scroll_tiles, 0x1502F9FC, 0),
    GAME_FUNC(char_type_keep_alive, 0x1502FD70, 0),
};
} // namespace

// A const object at namespace scope has internal linkage by default; extern makes the table
// visible to other translation units.
extern const FunctionTable model_emission_functions = functions;

} // namespace game
