// Character visibility: fade commands, per-view hiding, the alpha a view
// draws a character with; and the once-a-frame fade step and activity pass.
#include <algorithm>

#include "game/characters/char_type_info.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/characters/turning.h"
#include "game/characters/visibility.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/kit.h"
#include "game/characters/character_life.h"
#include "game/gfx/sphere_visibility.h"
#include "game/modes/scene_player.h"

namespace game {

using namespace visibility_data;
namespace cr = character_record;

namespace {

// The player views a frame has: 0 .. last_view_index, at most four.
uint32_t view_count(uint8_t* rdram) {
    const int32_t last = read_s32(rdram, last_view_index);
    // A last index of -1 gives no views, 0 gives one, and 5 is cut to the four that have an alpha
    // byte.
    return last < 0 ? 0 : std::min<uint32_t>(static_cast<uint32_t>(last) + 1, max_views);
}

bool camera_timer(uint8_t* rdram, uint32_t view) { return read_u8(rdram, camera_timers + view) != 0; }

} // namespace

// Commands below hide_in_view drive the character's overall alpha; the rest change one view's bits
// and alpha. The view number comes from the stack and matters only to the second group.
RECOMP_FUNC void char_fade(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    const uint8_t command = static_cast<uint8_t>(ctx->r5);
    const uint8_t level = static_cast<uint8_t>(ctx->r6);
    const uint8_t speed = static_cast<uint8_t>(ctx->r7);
    const uint8_t view = static_cast<uint8_t>(arg_word(rdram, ctx, 4));

    if (command < fade::hide_in_view) {
        // A lower command gives way to a running fade of a higher one.
        if (command < load(rdram, ch, cr::fade_mode)) return;
        // An equal command gets this far too, so repeating a fade restarts it with the new values.
        switch (command) {
            case fade::set_now:
                // Mode 0 stops char_fade_update from moving the alpha any further.
                store(rdram, ch, cr::fade_mode, 0);
                store(rdram, ch, cr::alpha, level);
                store(rdram, ch, cr::alpha_target, level);
                break;
            case fade::to_level:
                // The fade starts from whatever alpha the character has now, whereas fade::in
                // below starts from 0 and ignores the level and speed passed.
                store(rdram, ch, cr::fade_mode, command);
                store(rdram, ch, cr::alpha_target, level);
                store(rdram, ch, cr::fade_speed, speed);
                break;
            case fade::in:
                store(rdram, ch, cr::fade_mode, command);
                store(rdram, ch, cr::alpha, 0);
                store(rdram, ch, cr::alpha_target, 255);
                store(rdram, ch, cr::fade_speed, fade_speed);
                break;
            case fade::out_and_respawn:
            case fade::out_and_remove:
                store(rdram, ch, cr::fade_mode, command);
                store(rdram, ch, cr::alpha_target, 0);
                store(rdram, ch, cr::fade_speed, command == fade::out_and_remove ? slow_fade_speed : fade_speed);
                break;
            default:
                break;
        }
        // While a camera cuts, fades jump to their end.
        if (read_u32(rdram, camera_timers) != 0) store(rdram, ch, cr::alpha, load(rdram, ch, cr::alpha_target));
        // The mode stays set even after a jump to the end. The next char_fade_update finds the
        // alpha at its target and completes the command, including any removal.
        return;
    }

    // A view the views' four alpha bytes do not cover is left alone: its
    // bits and alpha would land on other fields.
    if (view >= max_views) return;
    uint8_t bits = load(rdram, ch, cr::view_bits);
    // The low four bits mark views the character is hidden in, the high four mark views whose next
    // change skips the fade. For view 2 these are 0x04 and 0x40.
    const uint8_t now_bit = static_cast<uint8_t>(1u << (view + 4));
    uint8_t alpha;
    if (command == fade::next_view_change_now) {
        bits |= now_bit;
        alpha = 0;
    } else {
        const bool hide = command == fade::hide_in_view;
        bits = hide ? bits | (1u << view) : bits & ~(1u << view);
        alpha = hide ? 0 : 255;
        // The mark is used up by one change: the alpha is written at once and later changes fade
        // again.
        if (bits & now_bit) {
            store(rdram, ch, cr::view_alpha[view], alpha);
            bits &= ~now_bit;
        }
    }
    store(rdram, ch, cr::view_bits, bits);
    // A newly made character, or a view whose camera timer is running, takes the alpha without a
    // fade.
    if (load(rdram, ch, cr::new_count) != 0 || camera_timer(rdram, view)) store(rdram, ch, cr::view_alpha[view], alpha);
}

RECOMP_FUNC void char_view_alpha(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    const uint32_t view = U32(ctx->r5) & 3;
    const uint32_t x = load(rdram, ch, cr::view_alpha[view]) * uint32_t{load(rdram, ch, cr::alpha)};
    // Shifting by 8 alone would turn 255 * 255 into 254, so a fully opaque character needs its own
    // case. A view alpha of 255 with an overall alpha of 128 gives 127.
    ctx->r2 = x == 255 * 255 ? 255 : x >> 8;
}

RECOMP_FUNC void char_visibility_reset(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    store(rdram, ch, cr::alpha, 255);
    store(rdram, ch, cr::alpha_target, 255);
    store(rdram, ch, cr::fade_speed, 0);
    store(rdram, ch, cr::fade_mode, 0);
    store(rdram, ch, cr::view_bits, 0);
    for (uint32_t v = 0; v < max_views; v++) store(rdram, ch, cr::view_alpha[v], 255);
}

// Steps the view alphas and then the overall alpha. The two are independent: char_view_alpha
// multiplies them, so either can hide the character.
RECOMP_FUNC void char_fade_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    if (load(rdram, ch, cr::class_word) == 0) return;
    const uint32_t views = view_count(rdram);
    const uint8_t bits = load(rdram, ch, cr::view_bits);
    for (uint32_t v = 0; v < views; v++) {
        const int32_t a = load(rdram, ch, cr::view_alpha[v]);
        if (bits & (1u << v)) {
            // A running camera timer jumps straight to the end value; otherwise the alpha moves by
            // view_step and is held within 0 to 255.
            if (a > 0) store(rdram, ch, cr::view_alpha[v], camera_timer(rdram, v) ? 0 : std::max(a - view_step, 0));
        } else if (a < 255) {
            store(rdram, ch, cr::view_alpha[v], camera_timer(rdram, v) ? 255 : std::min(a + view_step, 255));
        }
    }

    const uint8_t mode = load(rdram, ch, cr::fade_mode);
    if (mode == 0) return;
    const int32_t target = load(rdram, ch, cr::alpha_target);
    const int32_t step = load(rdram, ch, cr::fade_speed);
    int32_t alpha = load(rdram, ch, cr::alpha);
    // Either direction stops exactly on the target: 250 with step 10 and target 255 gives 255. A
    // step of 0 never arrives, so the mode would stay set.
    alpha = alpha < target ? std::min(alpha + step, target) : std::max(alpha - step, target);
    store(rdram, ch, cr::alpha, alpha);
    if (alpha != target) return;
    StackFrame frame(rdram, ctx, 24);
    if (mode == fade::out_and_remove) fn::char_remove(rdram, ctx, into(ch), 1u);
    else if (mode == fade::out_and_respawn) fn::char_remove(rdram, ctx, into(ch), 2u);
    else store(rdram, ch, cr::fade_mode, 0);
}

// Decides whether a character needs to be active, with the tests in order of precedence: the first
// one that settles it returns. Characters without a placement radius and players are always
// active.
RECOMP_FUNC void char_activity_test(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x40);
    const auto answer = [&](bool active) { ctx->r2 = active ? 1 : 0; };
    const vaddr placement = load(rdram, ch, cr::placement_rec);
    const uint16_t radius = placement != 0 ? read_u16(rdram, placement + placement_radius) : 0;
    if (radius == 0 || load(rdram, ch, cr::player) != cr::not_a_player) return answer(true);
    if (read_u8(rdram, character_frame::scene_cast_lock) != 0 &&
        U32(fn::scene_has_character(rdram, ctx, ptr(ch))) != 0) {
        return answer(true);
    }
    const uint32_t views = view_count(rdram);
    uint32_t alpha_sum = 0;
    for (uint32_t v = 0; v < views; v++) alpha_sum += load(rdram, ch, cr::view_alpha[v]);
    // Hidden in every view means inactive, and so does a frame with no views, since the sum is
    // then 0 as well.
    if (alpha_sum == 0) return answer(false);
    // The tests of place and view below apply only when all four low idle bits are set.
    if ((load(rdram, ch, cr::idle_bits) & 0xF) != 0xF) return answer(true);

    const float x = load(rdram, ch, cr::pos[0]), y = load(rdram, ch, cr::pos[1]), z = load(rdram, ch, cr::pos[2]);
    const uint8_t index = load(rdram, ch, cr::placement);
    const vaddr counts = read_u32(rdram, turning_data::zone_point_counts);
    // A placement with a home zone is settled here either way; the view test further down is only
    // for those without one.
    if (counts != 0 && read_u8(rdram, counts + index) != 0) {
        // The home circle of the placement's zone, radius as stored.
        const vaddr home = read_u32(rdram, read_u32(rdram, turning_data::zone_records) + 4 * index);
        const float hx = read_s16(rdram, home), hz = read_s16(rdram, home + 4);
        const float r = read_u16(rdram, home + 6);
        const int32_t players = read_s8(rdram, character_data::player_count);
        for (int32_t slot = 0; slot < players && slot < static_cast<int32_t>(character_data::searched_slots); slot++) {
            const vaddr p = character_of_slot(static_cast<uint32_t>(slot));
            if (load(rdram, p, cr::class_word) == 0) continue;
            const float dx = load(rdram, p, cr::pos[0]) - hx, dz = load(rdram, p, cr::pos[2]) - hz;
            // Squares are compared to avoid a root, and height is ignored. With radius 500, a
            // player 300 and 400 away along the axes lies exactly on the edge and does not count.
            if (dx * dx + dz * dz < r * r) return answer(true);
        }
        return answer(false);
    }

    const vaddr info = char_type_info_of(rdram, load(rdram, ch, cr::type));
    // The sphere is centred above the position by the type's view height, scaled with the
    // character. A type without an info record uses the position itself.
    const float centre_y = y + (info != 0 ? load(rdram, info, char_type_info::view_height) : 0) * load(rdram, ch, cr::scale_y);
    const float far = read_f32(rdram, activity_far_limit);
    const vaddr records = read_u32(rdram, viewports);
    for (uint32_t v = 0; v < views; v++) {
        if (fn::sphere_in_view(rdram, ctx, ptr(records + viewport_record::size * v), ptr(view_matrices + 64 * v), x,
                               centre_y, z, static_cast<float>(radius), static_cast<float>(radius), far) != 0) {
            return answer(true);
        }
    }
    answer(false);
}

// Runs in two passes: the first fades and tests each character and notes inactive ones that have
// partners, the second revives those with an active partner. The partner check has to wait until
// the first pass has refreshed all the flags.
RECOMP_FUNC void chars_activity_update(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 0x40);
    uint32_t noted[character_data::searched_slots];
    uint32_t noted_count = 0;
    for (uint32_t slot = 0; slot < character_data::searched_slots; slot++) {
        const vaddr r = character_of_slot(slot);
        if (load(rdram, r, cr::class_word) == 0) continue;
        if (const uint8_t n = load(rdram, r, cr::new_count)) store(rdram, r, cr::new_count, n - 1);
        // The fade comes before the test because the test reads the view alphas that it updates.
        fn::char_fade_update(rdram, ctx, into(r));
        const bool active = fn::char_activity_test(rdram, ctx, ptr(r)) == 1;
        const uint8_t flag = load(rdram, r, cr::active);
        // Only bit 0 is the activity flag; the other bits of the field are preserved.
        store(rdram, r, cr::active, active ? flag | 1 : flag & ~1);
        if (active) continue;
        for (uint32_t i = 0; i < 4; i++) {
            if (load(rdram, r, cr::partners[i]) != 0) {
                // Leaving the loop at the first partner notes each slot once at most, so the array
                // cannot overflow.
                noted[noted_count++] = slot;
                break;
            }
        }
    }
    // An inactive character stays active with any active partner.
    for (uint32_t n = 0; n < noted_count; n++) {
        const vaddr r = character_of_slot(noted[n]);
        for (uint32_t i = 0; i < 4; i++) {
            const uint8_t id = load(rdram, r, cr::partners[i]);
            if (id == 0) continue;
            const vaddr partner = U32(fn::char_lookup(rdram, ctx, uint32_t{id}));
            // An id that finds no character is passed over, and the search goes on with the next
            // partner.
            if (partner != 0 && (load(rdram, partner, cr::active) & 1)) {
                store(rdram, r, cr::active, load(rdram, r, cr::active) | 1);
                break;
            }
        }
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_visibility_reset, 0x150615DC, 0),
    GAME_FUNC(char_fade, 0x1506160C, 0),
    GAME_FUNC(char_fade_update, 0x150617BC, 0),
    GAME_FUNC(char_view_alpha, 0x1506196C, 0),
    GAME_FUNC(chars_activity_update, 0x150619A8, 0),
    GAME_FUNC(char_activity_test, 0x150623F4, 0),
};
} // namespace

extern const FunctionTable visibility_functions = functions;

} // namespace game
