// Per-view culling of a character before it is posed: its bounding sphere
// against each view, the near and far fades, the region test and the
// player hidden in its own first-person view.
#include <algorithm>
#include <cstdlib>

#include "game/camera/camera_record.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_record.h"
#include "game/characters/visibility.h"
#include "game/chardraw/draw_pass.h"
#include "game/chardraw/region_checks.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/kernel/scheduler.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/gfx/sphere_visibility.h"
#include "game/modes/scene_player.h"

namespace game {

using namespace draw_pass_data;
namespace cr = character_record;

namespace {

// The low four bits of idle_bits, one per view; a set bit means hidden in that view.
constexpr uint8_t all_views = 0x0F;
constexpr uint32_t near_cull_field = 0x3E;    // CharTypeInfo u16: 0 the character's own, 1 none
// Above anything the 16-bit start_value can hold, so a first-person view fades characters much
// later than other views.
constexpr int32_t first_person_fade = 100000;
constexpr uint32_t first_person_camera = 0x10000;
constexpr vaddr active_players = 0x800D2340;  // u16: bit n while player n takes part

// A state of 0 means there is no player state to read and counts as not first person.
bool first_person(uint8_t* rdram, vaddr state) {
    return state != 0 && load(rdram, state, player_state::aim_requested) != 0;
}

// The cast list is asked only while the restriction is on and not overridden.
bool cast_excludes(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    return read_u8(rdram, room_cast_only) != 0 && read_u8(rdram, room_cast_override) == 0 &&
           fn::scene_has_character(rdram, ctx, ptr(c)) == 0;
}

void view_fade(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t command, uint32_t level, uint32_t view) {
    fn::char_fade(rdram, ctx, into(c), command, level, 0u, view);
}

} // namespace

// Does nothing with its arguments, though char_view_cull still hands it the greatest depth found.
RECOMP_FUNC void char_cull_depth_stub(uint8_t*, recomp_context*) {}

// Starts from hidden in all views and clears a view's bit only when the character passes that
// view's tests. The upper four bits of idle_bits are preserved, except where an owner's whole byte
// is copied.
RECOMP_FUNC void char_view_cull(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    const vaddr c = character_of_slot(slot);
    uint8_t hidden = load(rdram, c, cr::idle_bits);
    // An overlay character skips every test and is shown in all views.
    if (load(rdram, c, cr::sub_kind) == life_state::overlay) {
        store(rdram, c, cr::idle_bits, hidden & ~all_views);
        return;
    }
    // Kept for the region test, because the stored byte is overwritten on the next lines.
    const uint8_t old_hidden = hidden;
    hidden |= all_views;
    // Stored before the tests so that the early return below leaves the character hidden
    // everywhere.
    store(rdram, c, cr::idle_bits, hidden);
    const uint8_t player = load(rdram, c, cr::player);
    // The player number is checked against 16 before it is used as a shift into the 16-bit mask.
    // With a mask of 0x0005 players 0 and 2 go on, while player 1 stays hidden.
    if (cast_excludes(rdram, ctx, c) ||
        (player != cr::not_a_player && (player >= 16 || (read_u16(rdram, active_players) >> player & 1) == 0)) ||
        (load(rdram, c, cr::catch_flags) & 0x01) != 0 || load(rdram, c, cr::alpha) == 0) {
        return;
    }
    // The owner field is a slot number plus one, with 0 for none, so owner 1 means slot 0. The
    // owner's byte is taken as it stands now and is only as fresh as the owner's own last cull.
    if (const uint8_t owner = load(rdram, c, cr::owner); owner != 0 && owner <= character_data::slot_count) {
        store(rdram, c, cr::idle_bits, load(rdram, character_of_slot(owner - 1u), cr::idle_bits));
        return;
    }

    const vaddr info = char_type_info_of(rdram, load(rdram, c, cr::type));
    const float sx = load(rdram, c, cr::scale_x), sy = load(rdram, c, cr::scale_y);
    const float r = info != 0 ? static_cast<float>(load(rdram, info, char_type_info::fixed_height)) : 0.0f;
    const float radius = r * sx, vertical = r * sy;
    const int32_t centre = info != 0 ? load(rdram, info, char_type_info::view_height) : 0;
    const float cy = static_cast<float>(centre + load(rdram, c, cr::draw_offset)) * sy;
    store(rdram, c, cr::mesh_radius, radius);
    const bool cutscene = read_u8(rdram, cutscene_flag) == 1;
    // A cutscene sets the distance to 0, which turns the distance fade off, unless
    // cutscene_keeps_fades is set.
    const int32_t fade_distance =
        cutscene && read_u8(rdram, cutscene_keeps_fades) == 0 ? 0 : static_cast<uint16_t>(load(rdram, c, cr::start_value));
    float near = 0.0f;
    if ((load(rdram, c, cr::catch_flags) & 0x80) == 0) {
        const uint16_t kind = info != 0 ? read_u16(rdram, info + near_cull_field) : 0;
        // Values above 1 are a distance scaled with the character: 50 at a scale of 2.0 gives 100.
        // Without an info record the character's own bounds radius is used.
        near = kind == 0 ? static_cast<float>(load(rdram, c, cr::bounds_radius)) : kind == 1 ? 0.0f : kind * sx;
    }

    const vaddr records = read_u32(rdram, viewports);
    const float far = read_f32(rdram, cull_far_distance);
    // The clamp gives 0 to 4 views, matching the four bits of all_views; an index of -1 skips the
    // loop.
    const uint32_t last = static_cast<uint32_t>(std::clamp(read_s32(rdram, last_view_index), -1, 3) + 1);
    int32_t deepest = 0;
    for (uint32_t v = 0; v < last; v++) {
        const vaddr camera = camera_of_view(rdram, v);
        const int32_t f = first_person(rdram, load(rdram, camera, camera_record::followed_state)) ? first_person_fade
                                                                                                   : fade_distance;
        const int32_t depth = S32(fn::sphere_in_view(rdram, ctx, ptr(records + viewport_record::size * v),
                                                     ptr(visibility_data::view_matrices + 64 * v),
                                                     load(rdram, c, cr::pos[0]), load(rdram, c, cr::pos[1]) + cy,
                                                     load(rdram, c, cr::pos[2]), radius, vertical, far));
        bool out = depth == 0;
        int32_t d = 0;
        if (!out) {
            d = std::abs(depth);
            deepest = std::max(deepest, d);
            // With near at 100, a depth of 100 is culled and 101 is kept. Draw flag 0x80 or a
            // cutscene disables this test.
            out = (load(rdram, c, cr::draw_flags) & 0x80) == 0 && static_cast<float>(d) <= near && !cutscene;
        }
        bool region_hidden = false;
        if (out) {
            view_fade(rdram, ctx, c, fade::next_view_change_now, 1, v);
        } else if (f != 0 && v != slot) {
            // With f at 2000, a depth of 2500 asks for hiding and 2000 still for showing.
            const uint32_t command = f < d ? fade::hide_in_view : fade::show_in_view;
            view_fade(rdram, ctx, c, command, 0, v);
            if ((load(rdram, c, cr::flags) & region_data::region_flag) != 0 && !cutscene) {
                region_hidden = fn::char_region_hidden(rdram, ctx, ptr(c), v, uint32_t{old_hidden}) == 1;
            }
            view_fade(rdram, ctx, c, command, 1, v);
        } else {
            // Without a distance fade, or in the character's own view, bit 4 + v is set: view 2
            // sets 0x40.
            store(rdram, c, cr::view_bits, load(rdram, c, cr::view_bits) | (0x10u << v));
            view_fade(rdram, ctx, c, fade::show_in_view, 0, v);
        }
        // Read again because the fade calls above are given the character to write to.
        hidden = load(rdram, c, cr::idle_bits);
        if (!out && !region_hidden) hidden &= ~(1u << v);
        // A character past its fade distance keeps its bit clear until its alpha in this view
        // reaches 0, so it can fade out instead of vanishing.
        if (fn::char_view_alpha(rdram, ctx, ptr(c), v) == 0) hidden |= 1u << v;
        store(rdram, c, cr::idle_bits, hidden);
    }
    fn::char_cull_depth_stub(rdram, ctx, ptr(c), U32(deepest));
    // Must follow the loop, which may have cleared the bit. The slot serves as the view number
    // here, and the limit of 8 keeps the shift within the byte.
    if (const vaddr camera = load(rdram, c, cr::camera); camera != 0 && slot < 8) {
        if (load(rdram, camera, camera_record::mode_flags) == first_person_camera ||
            first_person(rdram, load(rdram, c, cr::player_state))) {
            store(rdram, c, cr::idle_bits, load(rdram, c, cr::idle_bits) | (1u << slot));
        }
    }
    // Merged last, so no earlier test can show a view that these bits hide.
    if (!cutscene) store(rdram, c, cr::idle_bits, load(rdram, c, cr::idle_bits) | load(rdram, c, cr::hidden_views_extra));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_view_cull, 0x1502E4C4, 0),
    GAME_FUNC(char_cull_depth_stub, 0x1502E9FC, 0),
};
} // namespace

extern const FunctionTable view_cull_functions = functions;

} // namespace game
