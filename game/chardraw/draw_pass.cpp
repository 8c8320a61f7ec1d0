// The character draw pass: the frame's preparation in owner order, ground
// shadows, and the per-view, per-mode drawing of characters and sprites.
#include "game/chardraw/draw_pass.h"

#include <algorithm>

#include "game/camera/camera_record.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_record.h"
#include "game/characters/visibility.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/decompose.h"
#include "game/chardraw/looks.h"
#include "game/chardraw/model_emission.h"
#include "game/chardraw/model_parts.h"
#include "game/chardraw/player_band.h"
#include "game/chardraw/pose.h"
#include "game/chardraw/region_checks.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/framework/state_resets.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/hud/sprites.h"
#include "game/kernel/fatal.h"
#include "game/modes/frame_lists.h"
#include "game/modes/object_lists.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/collision/char_meshes.h"
#include "game/framework/char_morphs.h"
#include "game/gfx/shadows.h"
#include "game/modes/scene_player.h"

namespace game {

using namespace draw_pass_data;
namespace cr = character_record;

namespace {

constexpr uint32_t slots = character_data::searched_slots;  // 0..24: slot 25 never drawn
constexpr uint32_t shadow_type = 77;
constexpr uint32_t camera_shows_others_opaque = 0x100;
constexpr uint32_t small_sprite_class = 3;

// A class word of zero marks a free slot.
bool in_use(uint8_t* rdram, vaddr c) { return load(rdram, c, cr::class_word) != 0; }

bool paused(uint8_t* rdram) { return read_u8(rdram, game_paused) != 0; }

// While the room is limited to its cast and no override is set, a character outside the scene
// counts as excluded. Both the shadow update and the per-view drawing ask this, so a character
// hidden this way loses its shadow too.
bool cast_excludes(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    return read_u8(rdram, room_cast_only) != 0 && read_u8(rdram, room_cast_override) == 0 &&
           fn::scene_has_character(rdram, ctx, ptr(c)) == 0;
}

// The callers below treat 0 as invisible in that view and 255 as fully opaque.
uint32_t view_alpha(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t view) {
    return U32(fn::char_view_alpha(rdram, ctx, ptr(c), view));
}

// Owner links from a slot to its root; 0 for an unowned character. A chain
// longer than the slots could only be a loop and counts as the longest.
uint32_t owner_depth(uint8_t* rdram, uint32_t slot) {
    uint32_t depth = 0;
    // Owner values are one-based, so owner 3 means slot 2. If slot 5 has owner 3 and slot 2 has
    // owner 0, the depth of slot 5 is 1. A value above the slot count ends the chain like a 0
    // does.
    for (uint8_t owner = load(rdram, character_of_slot(slot), cr::owner);
         owner != 0 && owner <= character_data::slot_count && depth < character_data::slot_count;
         owner = load(rdram, character_of_slot(owner - 1u), cr::owner)) {
        depth++;
    }
    return depth;
}

void prepare(uint8_t* rdram, recomp_context* ctx, uint32_t slot) {
    fn::char_draw_prepare(rdram, ctx, into(character_of_slot(slot)), slot);
}

// Whether chars_draw_all draws a character in this mode.
bool drawn_in_mode(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t mode, uint32_t view) {
    const uint8_t state = load(rdram, c, cr::sub_kind);
    if (!in_use(rdram, c) || state == life_state::hidden || state == life_state::single_matrix) return false;
    // Tested before the type check, so a sprite is drawn even when it has no model type.
    if (state == life_state::sprite) return mode == draw_mode::translucent;
    if (load(rdram, c, cr::type) == cr::no_type) return false;
    switch (mode) {
    case draw_mode::overlay:
        return state == life_state::overlay;
    case draw_mode::mirrored:
        return (load(rdram, c, cr::floor_word) & 0x200) != 0;
    case draw_mode::opaque:
        if (state == life_state::overlay || state == life_state::translucent) return false;
        // A normal character is sorted by its alpha in this one view: at 255 it belongs to the
        // opaque mode, at 200 to the translucent one. The same character can therefore fall into
        // different modes in two views. The remaining states count as opaque whatever their alpha.
        return state != life_state::normal || view_alpha(rdram, ctx, c, view) >= 255;
    case draw_mode::translucent:
        if (state == life_state::translucent) return true;
        return state == life_state::normal && view_alpha(rdram, ctx, c, view) != 255;
    default:
        return true;
    }
}

// Appends one command and returns the position after it. The caller must carry on from the
// returned position, or the next write lands on top of this command.
vaddr put(uint8_t* rdram, vaddr dl, DlCommand command) {
    FrameListWriter out(rdram, dl);
    out.put(command);
    return out.position();
}

} // namespace

// Runs the preparation in a fixed order: the ridden mask, each character with owners first, the
// riders, the saved matrices, the attachments, and last the animation. The later steps work on
// poses the earlier ones have built, so the calls can't be swapped freely.
RECOMP_FUNC void chars_prepare_all(uint8_t* rdram, recomp_context* ctx) {
    fn::char_region_cursor_advance(rdram, ctx);
    write_u8(rdram, char_matrices_fixed, 0);
    uint32_t ridden = 0;
    for (uint32_t s = 0; s < slots; s++) {
        // The link is one-based with 0 for none. Adding 31 modulo 32 subtracts one without going
        // below zero: 1 gives bit 0 and 5 gives bit 4.
        if (const uint8_t r = load(rdram, character_of_slot(s), cr::stood_char)) ridden |= 1u << ((r + 31u) % 32);
    }
    // Stored before the first character is prepared, so code that reads the mask during
    // preparation sees this frame's links.
    write_u32(rdram, pose_data::char_ridden_mask, ridden);

    // Owners before what they own: roots at once, then depth by depth in
    // slot order.
    uint32_t depth[slots] = {};
    uint32_t deepest = 0;
    for (uint32_t s = 0; s < slots; s++) {
        if (!in_use(rdram, character_of_slot(s))) continue;
        // Roots are prepared while the depths are still being gathered. If slot 0 is owned by slot
        // 7, slot 7 is done in this loop and slot 0 in the next one at depth 1, although its
        // number is lower.
        depth[s] = owner_depth(rdram, s);
        if (depth[s] == 0) prepare(rdram, ctx, s);
        deepest = std::max(deepest, depth[s]);
    }
    // Free slots keep depth 0 and this loop starts at 1, so they are passed over without another
    // test.
    for (uint32_t d = 1; d <= deepest; d++) {
        for (uint32_t s = 0; s < slots; s++) {
            if (depth[s] == d) prepare(rdram, ctx, s);
        }
    }
    fn::chars_ride_update(rdram, ctx);
    for (uint32_t s = 0; s < slots; s++) {
        const vaddr c = character_of_slot(s);
        // The class word is read again because a slot can have been released since the first loop.
        if (in_use(rdram, c)) fn::char_prev_matrices_save(rdram, ctx, into(c));
    }
    fn::attachments_update(rdram, ctx);
    // Comes after the poses are built, so what it advances shows in a later pose. A pause skips
    // it, while the poses above are still rebuilt.
    if (!paused(rdram)) fn::chars_animate_all(rdram, ctx, 0u);
}

// Prepares one character according to its state: a single matrix, nothing at all, a sprite step,
// or the full model path. The caller has already checked that the slot is in use and that the
// owner was prepared first.
RECOMP_FUNC void char_draw_prepare(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t slot = U32(ctx->r5);
    // Cleared first, so each early return leaves the character without matrices. draw_in_view
    // takes zero here as nothing to draw, which keeps it from using last frame's matrices.
    store(rdram, c, cr::joints, 0u);
    const uint8_t state = load(rdram, c, cr::sub_kind);
    if (state == life_state::single_matrix) {
        fn::char_pose_build(rdram, ctx, slot, 1u);
        return;
    }
    if (load(rdram, c, cr::type) == cr::no_type || state == life_state::hidden) return;
    if (state == life_state::sprite) {
        fn::char_sprite_advance(rdram, ctx, slot);
        return;
    }
    // The variant is applied before the pose is built, so that the pose and the steps after it
    // work with the chosen one.
    if (load(rdram, c, cr::variant_sel) != 0) fn::char_variant_apply(rdram, ctx, into(c));
    fn::char_view_cull(rdram, ctx, slot);
    fn::char_pose_build(rdram, ctx, slot, 0u);
    fn::char_head_points_update(rdram, ctx, into(c));
    // The pose build can leave the character without matrices. The adjustments need them, so they
    // are skipped and the flags field is overwritten with 2 instead.
    if (load(rdram, c, cr::joints) == 0) {
        store(rdram, c, cr::anim_flags, 2);
    } else {
        fn::char_pose_post_adjust(rdram, ctx, slot);
        fn::func_1503A830(rdram, ctx, into(c));
    }
    // The part states are records of 16 bytes per slot, and the bound keeps the read within the
    // drawn slots.
    if (slot < slots && read_u8(rdram, model_part_states + 16 * slot) != 0) {
        fn::char_parts_update(rdram, ctx, slot);
    }
    // One of the calls above can release the character, and the remaining steps must not work on a
    // free slot.
    if (!in_use(rdram, c)) return;
    fn::char_face_animate(rdram, ctx, slot);
    // Depends on the depth order of chars_prepare_all: the owner's state is already this frame's
    // when it is copied down.
    fn::char_take_owner_state(rdram, ctx, slot);
    if (load(rdram, c, cr::tint_mode) != 0) fn::func_1502EAFC(rdram, ctx, into(c));
    if ((load(rdram, c, cr::flags) & 0x4000) != 0) fn::col_update_char_mesh(rdram, ctx, into(c));
    if (load(rdram, c, cr::variant_block) != 0) {
        fn::char_morph_update(rdram, ctx, U32(load(rdram, c, cr::face_frame)),
                              U32(load(rdram, c, cr::face_frame_timer)), slot);
    }
}

RECOMP_FUNC void chars_shadows_update(uint8_t* rdram, recomp_context* ctx) {
    // Caps the views at four, 0 to 3. With a negative index no view is tested and the character
    // counts as unseen.
    const int32_t last = std::min(read_s32(rdram, last_view_index), 3);
    for (uint32_t s = 0; s < slots; s++) {
        const vaddr c = character_of_slot(s);
        if (!in_use(rdram, c)) continue;
        // Owned characters get no shadow of their own. The depth test applies just to characters
        // that ask for it, and drops the shadow once the draw offset is below -150.
        bool visible = !(load(rdram, c, cr::sub_kind) == life_state::hidden || load(rdram, c, cr::type) == cr::no_type ||
                         load(rdram, c, cr::sub_mark) != 0 || (load(rdram, c, cr::draw_flags) & 0x10) != 0 ||
                         load(rdram, c, cr::type_value) == 0 || load(rdram, c, cr::owner) != 0 ||
                         cast_excludes(rdram, ctx, c) ||
                         (load(rdram, c, cr::shadow_depth_check) != 0 && load(rdram, c, cr::draw_offset) < -150));
        // One shadow serves all views, so the first view with a nonzero alpha settles it and ends
        // the loop.
        if (visible) {
            visible = false;
            for (int32_t v = 0; v <= last && !visible; v++) visible = view_alpha(rdram, ctx, c, U32(v)) != 0;
        }
        const vaddr shadow = load(rdram, c, cr::owned_object);
        // Acts on changes alone: a visible character that has its shadow keeps the same object,
        // and an unseen one without a shadow costs nothing.
        if (visible && shadow == 0) {
            const bool special = load(rdram, c, cr::type) == shadow_type;
            store(rdram, c, cr::owned_object,
                  U32(fn::shadow_create(rdram, ctx, 0u, ptr(c), special ? 2u : 0u, 0u, special ? 1u : 0u)));
        } else if (!visible && shadow != 0) {
            fn::object_destroy(rdram, ctx, into(shadow));
            // Forgetting the handle prevents a second destroy on the next update and lets a new
            // shadow be made when the character is seen again.
            store(rdram, c, cr::owned_object, 0u);
        }
    }
}

// Takes the display list position in r4 and returns the new one in r2. Each draw call hands back
// the position for the next, so dropping a return value would lose or overwrite commands. The
// setup list at the start and the restore list at the end bracket everything drawn between them.
RECOMP_FUNC void chars_draw_all(uint8_t* rdram, recomp_context* ctx) {
    vaddr dl = U32(ctx->r4);
    const uint32_t mode = U32(ctx->r5);
    const uint32_t view = U32(static_cast<int32_t>(static_cast<int16_t>(ctx->r6)));
    StackFrame frame(rdram, ctx, 0x28);
    dl = put(rdram, dl, dl::call_display_list(emission_data::setup_list));
    for (uint32_t s = 0; s < slots; s++) {
        // Records the phase and slot being drawn for code outside this loop; it is set back to 0
        // once the pass is done.
        write_u32(rdram, run_phase, run_phase_chars | s);
        const vaddr c = character_of_slot(s);
        if (!drawn_in_mode(rdram, ctx, c, mode, view)) continue;
        if (load(rdram, c, cr::sub_kind) == life_state::sprite) {
            dl = U32(fn::char_draw_sprite(rdram, ctx, into(dl), s, view));
            continue;
        }
        dl = U32(fn::char_draw_in_view(rdram, ctx, into(dl), s, view, mode, 0u));
        // Goes with slot 0, and is skipped when that character is not drawn in this mode or is a
        // sprite.
        if (s == 0) dl = U32(fn::player_band_draw(rdram, ctx, into(dl), 0u, view));
    }
    write_u32(rdram, run_phase, run_phase_attachments);
    // Attachments know three passes: opaque is 0, translucent 1 and overlay 2. The other modes,
    // mirrored among them, give -1 and draw no attachments.
    const int32_t pass = mode == draw_mode::opaque ? 0 : mode == draw_mode::translucent ? 1 : mode == draw_mode::overlay ? 2 : -1;
    if (pass >= 0) dl = U32(fn::attachments_draw_pass(rdram, ctx, into(dl), view, U32(pass)));
    dl = put(rdram, dl, dl::call_display_list(emission_data::restore_list));
    write_u32(rdram, run_phase, 0);
    ctx->r2 = reg_of(dl);
}

namespace {

// Draws one model and returns the list position after it, or the position it was given when there
// is nothing to draw. The early tests write no commands, so returning the old position is enough.
vaddr draw_in_view(uint8_t* rdram, recomp_context* ctx, vaddr dl, uint32_t slot, uint32_t view, uint32_t mode,
                   uint32_t setup) {
    const vaddr c = character_of_slot(slot);
    if (cast_excludes(rdram, ctx, c)) return dl;
    // One bit per view turns the character off there. The range test must come first, because
    // shifting a 32-bit value by 32 or more is undefined.
    if (view >= 32 || (load(rdram, c, cr::idle_bits) >> view & 1) != 0) return dl;
    if (view_alpha(rdram, ctx, c, view) == 0 || load(rdram, c, cr::joints) == 0) return dl;
    // These three modes leave the level of detail as the last selection set it.
    if (mode != draw_mode::alternate && mode != draw_mode::afterimage && mode != draw_mode::list_entry) {
        fn::char_lod_select(rdram, ctx, slot, view);
    }
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr values = frame.at(0x28);
    fn::char_light_shade(rdram, ctx, slot, into(values));
    const vaddr info = read_u32(rdram, state_data::level_info_header);
    if (info != 0 && read_u16(rdram, info + emission_data::level_fog_flag) != 0) {
        fn::char_fog_level(rdram, ctx, ptr(c), into(values), view);
    } else {
        // Without fog in the level, the fourth word is filled in here because the fog call that
        // would follow is not made.
        write_u32(rdram, values + 12, 255);
    }
    uint32_t alpha = view_alpha(rdram, ctx, c, view);
    const vaddr camera = load(rdram, c, cr::camera);
    // A character whose camera shows others opaque is drawn solid in every view but its own
    // player's. With player 0 and alpha 120, view 1 gets 255 and view 0 keeps 120. An alpha of
    // zero has already returned above, so this can't bring back an invisible character.
    if (alpha < 255 && camera != 0 && load(rdram, camera, camera_record::mode_flags) == camera_shows_others_opaque &&
        view != load(rdram, c, cr::player)) {
        alpha = 255;
    }
    vaddr matrices = load(rdram, c, cr::joints);
    if (mode == draw_mode::afterimage) {
        // Multiplies two 8-bit levels and drops the low byte: 128 and 255 give 32640, which
        // becomes 127. The afterimage also swaps in its own set of matrices for the current pose.
        alpha = (read_u8(rdram, afterimage_alpha) * alpha) >> 8;
        matrices = read_u32(rdram, afterimage_matrices);
    }
    const vaddr after = U32(fn::char_draw_model(rdram, ctx, into(dl), slot, view, ptr(matrices), alpha, ptr(values), mode, setup));
    // A character that would take the frame past its limit is dropped whole.
    return frame_list_beyond_limit(rdram, after) ? dl : after;
}

} // namespace

RECOMP_FUNC void char_draw_in_view(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dl = U32(ctx->r4);
    const uint32_t slot = U32(ctx->r5);
    // Keeps the low 16 bits unsigned, so a view of -1 arrives as 65535 and is turned away by the
    // range test in draw_in_view.
    const uint32_t view = U32(ctx->r6) & 0xFFFF;
    const uint32_t mode = U32(ctx->r7);
    const uint32_t setup = arg_word(rdram, ctx, 4);
    // A character photo mode hides draws nothing: the list goes on where it was.
    if (hooks::photo_hide_object(rdram, ctx) != 0) {
        ctx->r2 = reg_of(dl);
        return;
    }
    ctx->r2 = reg_of(draw_in_view(rdram, ctx, dl, slot, view, mode, setup));
}

// An index at or past the limit gives the fallback sprite, so the lookups in the sprite table stay
// within its range.
RECOMP_FUNC void char_sprite_index(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t index = load(rdram, character_of_slot(U32(ctx->r4)), cr::sprite_index);
    ctx->r2 = index < sprite_index_limit ? index : fallback_sprite;
}

RECOMP_FUNC void char_sprite_advance(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_of_slot(U32(ctx->r4));
    // A paused or fully transparent sprite holds its frame and resumes from there.
    if (paused(rdram) || load(rdram, c, cr::alpha) == 0) return;
    const vaddr header = read_u32(rdram, sprite_table + 4 * U32(fn::char_sprite_index(rdram, ctx, U32(ctx->r4))));
    // Frame positions carry eight fraction bits, so a sprite of 4 frames spans 1024 steps.
    const int32_t frames = header != 0 ? read_u8(rdram, header + 4) * 256 : 0;
    int32_t p = load(rdram, c, cr::sprite_frame) + load(rdram, c, cr::sprite_step);
    // Wraps once in either direction. With 1024 steps, 1000 plus 100 gives 1100 and wraps to 76,
    // while 20 minus 50 gives -30 and wraps to 994. With no header the span is zero and the wrap
    // changes nothing.
    if (p >= frames) {
        p -= frames;
    } else if (p < 0) {
        p += frames;
    }
    store(rdram, c, cr::sprite_frame, p);
}

namespace {

vaddr draw_sprite(uint8_t* rdram, recomp_context* ctx, vaddr dl, uint32_t slot) {
    const vaddr c = character_of_slot(slot);
    const vaddr header = read_u32(rdram, sprite_table + 4 * U32(fn::char_sprite_index(rdram, ctx, slot)));
    // Leaves the list untouched, so neither the setup nor the restore list is emitted for a sprite
    // that isn't shown.
    if (paused(rdram) || load(rdram, c, cr::alpha) == 0 || header == 0) return dl;
    const uint8_t unit = load(rdram, c, cr::sprite_size);
    // The size byte is scaled by class: a value of 10 gives 150 for the small class and 190 for
    // the others.
    const int32_t size = unit * (load(rdram, c, cr::class_word) == small_sprite_class ? 15 : 19);
    StackFrame frame(rdram, ctx, 0x48);
    const vaddr billboard = frame.at(0x30);
    // Clears the whole record first, since sprite_draw is handed it before the fields below are
    // filled in.
    for (uint32_t i = 0; i < 16; i += 4) write_u32(rdram, billboard + i, 0);
    {
        // The writer lives in its own scope and its position is taken before the next call appends
        // to the same list.
        FrameListWriter out(rdram, dl);
        out.put(dl::call_display_list(sprite_setup_list));
        out.put(dl::pipe_sync());
        dl = out.position();
    }
    dl = U32(fn::sprite_draw(rdram, ctx, into(dl), ptr(header),
                             U32(static_cast<int32_t>(load(rdram, c, cr::sprite_frame))), into(billboard), 0u, 0u, 0u,
                             2u, 3u));
    // Truncates towards zero and keeps the low 16 bits, so negative positions survive as two's
    // complement: -12.7 becomes -12, stored as 0xFFF4.
    const auto whole = [&](float v) { return static_cast<uint16_t>(trunc_w_s(v)); };
    write_u16(rdram, billboard, whole(load(rdram, c, cr::pos[0])));
    // Raises the centre by half the size byte in whole units, so 7 adds 3.
    write_u16(rdram, billboard + 2, whole(load(rdram, c, cr::pos[1]) + static_cast<float>(unit / 2)));
    write_u16(rdram, billboard + 4, whole(load(rdram, c, cr::pos[2])));
    // Width and height are equal, which makes the billboard square.
    write_u16(rdram, billboard + 6, static_cast<uint16_t>(size));
    write_u16(rdram, billboard + 8, static_cast<uint16_t>(size));
    write_u8(rdram, billboard + 0xA, load(rdram, c, cr::alpha));
    write_u8(rdram, billboard + 0xD, 0);
    dl = U32(fn::sprite_draw_at_world(rdram, ctx, into(dl), into(billboard)));
    return put(rdram, dl, dl::call_display_list(sprite_restore_list));
}

} // namespace

RECOMP_FUNC void char_draw_sprite(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(draw_sprite(rdram, ctx, U32(ctx->r4), U32(ctx->r5)));
}

namespace {
// Ties each routine above to its game address.
const GameFunction functions[] = {
    GAME_FUNC(chars_draw_all, 0x1502BAD0, 0),
    GAME_FUNC(char_draw_prepare, 0x1502BD84, 0),
    GAME_FUNC(chars_prepare_all, 0x1502BEE4, 0),
    GAME_FUNC(chars_shadows_update, 0x1502C1A4, 0),
    GAME_FUNC(char_sprite_index, 0x1502C3BC, 0),
    GAME_FUNC(char_draw_sprite, 0x1502C408, 0),
    GAME_FUNC(char_sprite_advance, 0x1502C608, 0),
    GAME_FUNC(char_draw_in_view, 0x1502C974, 0),
};
} // namespace

extern const FunctionTable draw_pass_functions = functions;

} // namespace game
