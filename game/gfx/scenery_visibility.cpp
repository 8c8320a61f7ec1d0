/*
 * Decides which scenery objects each view sees and how faded they are, runs the objects' update
 * routines and keeps their shadows in step. dbobj_visibility_update writes a seen bit per view
 * into the state byte, a fade byte per view, and the lists that the drawing code walks.
 * dbobj_update_flags turns the seen bits into an update mark, and dbobj_update_all runs the
 * routines of marked objects, so these depend on each other in that order. dbobj_companions_update
 * reads the fade bytes to create or destroy shadows. dbobj_face_player_update is itself such a
 * routine and turns an object toward the character in slot 0.
 */
#include <cmath>
#include <cstdlib>

#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/scenery.h"
#include "game/gfx/shadows.h"
#include "game/gfx/viewports.h"
#include "game/gfx/world_pass.h"
#include "game/kit.h"
#include "game/audio/sound_channels.h"
#include "game/characters/player_stats.h"
#include "game/gfx/sphere_visibility.h"
#include "game/hud/angles.h"
#include "game/modes/object_lists.h"
#include "game/modes/scene_player.h"
#include "game/chardraw/region_checks.h"

namespace game {

using namespace scenery_state;

namespace {

constexpr vaddr cutscene_flag = 0x800C35EA;
constexpr vaddr far_plane = 0x800D9B1C;
constexpr vaddr frame_ticks = 0x800BE9E4;
constexpr uint32_t camera_mode_record = 0x3D4;
constexpr uint32_t mode_full_distance = 0x197;
constexpr uint32_t group_record_size = 24;
// Entries are two bytes each from offset 8, so eight of them end at 8 + 16 = 24, the size of a
// record.
constexpr uint32_t group_entries_max = 8;

// A negative count is treated as an empty table.
uint32_t object_total(uint8_t* rdram) {
    const int32_t n = read_s32(rdram, dbobj_count);
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

bool player_active(uint8_t* rdram, recomp_context* ctx, uint32_t player) {
    return fn::func_150859AC(rdram, ctx, player, 0u) != 0;
}

uint32_t view_total(uint8_t* rdram) {
    const int32_t last = read_s32(rdram, last_view_index);
    return last < 0 ? 0 : static_cast<uint32_t>(last > 3 ? 3 : last) + 1;
}

// Whether the room's cutscene listing lets object i be drawn for slot s.
bool listed(uint8_t* rdram, recomp_context* ctx, uint32_t i, uint32_t s) {
    // The room is asked only when the slot's flag is 1 and the listing is not waived; otherwise
    // the object is allowed.
    return read_u8(rdram, listing_waived + s) != 0 || read_u8(rdram, cutscene_flag + s) != 1 ||
           fn::scene_holds_scenery(rdram, ctx, i, s) != 0;
}

// The camera mode can force the far plane for all objects. Otherwise the object's word decides: 0
// means the far plane, 1 stands for far_draw_distance, and another value is the distance itself,
// so 1500 means 1500.
int32_t draw_distance(uint8_t* rdram, uint32_t v, vaddr o) {
    const int32_t far = trunc_w_s(read_f32(rdram, far_plane));
    const vaddr mode = read_u32(rdram, camera_of_view(rdram, v) + camera_mode_record);
    if (mode != 0 && read_u8(rdram, mode + mode_full_distance) != 0) return far;
    const uint16_t word = read_u16(rdram, o + dbobj::draw_distance);
    return word == 0 ? far : word == 1 ? static_cast<int32_t>(far_draw_distance) : word;
}

// The fade byte at this depth, and whether the object counts as seen.
struct Fade {
    uint8_t value;
    bool seen;
};

Fade fade_at(uint8_t* rdram, vaddr o, uint8_t fade, int32_t depth, int32_t distance) {
    // A depth of 0 is how the view test reports an object out of view, so it is handled like one
    // too far away.
    if (depth == 0 || depth > distance) return {0, false};
    if (depth >= distance - static_cast<int32_t>(fade_band)) {
        // Inside the last fade_band units the byte falls in a straight line with depth: halfway
        // through it is 127, and at the full distance 0. The object still counts as seen at that
        // point.
        const int32_t f = (distance - depth) * 255 / static_cast<int32_t>(fade_band);
        return {static_cast<uint8_t>(f > 255 ? 255 : f), true};
    }
    const uint16_t near = read_u16(rdram, o + dbobj::near_fade);
    if (near == 0) return {255, true};
    // From here the old byte matters, as the fade moves over time and not with depth. With 2 ticks
    // the step is 20: a byte of 200 goes to 180 when nearer than near and to 220 otherwise. The
    // limits are tested before stepping, so 250 stops at 255. The object stops being seen once the
    // byte reaches 0.
    const int32_t step = 10 * read_s32(rdram, frame_ticks);
    int32_t f = fade;
    if (depth < near) {
        f = step >= f ? 0 : f - step;
    } else {
        f = f >= 255 - step ? 255 : f + step;
    }
    return {static_cast<uint8_t>(f), f != 0};
}

// Tests one object of a group for view v; its depth, or no entry when skipped.
Fade object_in_view(uint8_t* rdram, recomp_context* ctx, uint32_t j, uint32_t v, uint32_t s, int32_t& depth) {
    const vaddr o = dbobj_at(rdram, j);
    // Set before the early returns because the caller may list this object with the rest of its
    // group, and then writes this depth.
    depth = 0;
    // The early returns here and below leave the stored fade byte as it was; it changes only when
    // the view test is reached.
    if (read_u8(rdram, o + dbobj::no_collision) == 1 || (read_u8(rdram, o + dbobj::flags) & dbobj::removed) != 0 ||
        (read_u8(rdram, o + dbobj::collision_flags) & dbobj::drawable) == 0 || read_u8(rdram, o + dbobj::opacity) == 0) {
        return {0, false};
    }
    // The listing and the region steps each ask the room's cutscene listing.
    const bool cutscene = read_u8(rdram, cutscene_flag + s) == 1;
    if (cutscene && read_u8(rdram, listing_waived + s) == 0 && fn::scene_holds_scenery(rdram, ctx, j, s) == 0) {
        return {0, false};
    }
    // Asked again because a waived listing skips the question above. An object the scene holds is
    // exempt from the region test.
    const bool held = cutscene && fn::scene_holds_scenery(rdram, ctx, j, s) != 0;
    const int16_t x = read_s16(rdram, o + dbobj::pos), y = read_s16(rdram, o + dbobj::pos + 2),
                  z = read_s16(rdram, o + dbobj::pos + 4);
    if (!held && (read_u16(rdram, o + dbobj::tree_test) & dbobj::region_test) != 0 &&
        fn::col_region_at(rdram, ctx, o + dbobj::region_word, static_cast<int32_t>(x), static_cast<int32_t>(z), v) != 0) {
        return {0, false};
    }
    const int32_t distance = draw_distance(rdram, v, o);
    const float fy = static_cast<float>(y) + read_f32(rdram, o + dbobj::height_offset);
    const gpr r = fn::sphere_in_view(rdram, ctx, ptr(read_u32(rdram, viewports) + viewport_record::size * v),
                                     ptr(world_pass_state::view_matrices + 64 * v), static_cast<float>(x), fy,
                                     static_cast<float>(z), static_cast<float>(read_u16(rdram, o + dbobj::radius)),
                                     static_cast<float>(read_u16(rdram, o + dbobj::half_height)),
                                     static_cast<float>(distance));
    // The sign of the result is dropped; only its size counts as depth, with 0 meaning not in
    // view.
    depth = std::abs(S32(r));
    const vaddr fade_byte = o + dbobj::view_fades + v;
    const Fade f = fade_at(rdram, o, read_u8(rdram, fade_byte), depth, distance);
    // Stored because it is the starting point of the next near fade, and because drawing and the
    // shadow update read it.
    write_u8(rdram, fade_byte, f.value);
    return f;
}

} // namespace

RECOMP_FUNC void dbobj_update_flags(uint8_t* rdram, recomp_context* ctx) {
    (void)ctx;
    for (uint32_t i = 0; i < object_total(rdram); i++) {
        const vaddr o = dbobj_at(rdram, i);
        // The old mark is cleared first so that it does not outlive its reason; the other state
        // bits are kept.
        uint8_t state = read_u8(rdram, o + dbobj::state) & ~dbobj::update_now;
        // The low four bits are the views that see the object: 0x05 means views 0 and 2. The
        // update_unseen flag asks for updates even when no view does.
        const bool wanted = (state & 0x0F) != 0 || (read_u8(rdram, o + dbobj::flags) & dbobj::update_unseen) != 0;
        // An object without a routine is not marked, since run_update calls the stored address
        // without testing it.
        if (wanted && read_u32(rdram, o + dbobj::routine) != 0) state |= dbobj::update_now;
        write_u8(rdram, o + dbobj::state, state);
    }
}

namespace {

bool due(uint8_t* rdram, vaddr o) {
    return (read_u8(rdram, o + dbobj::state) & dbobj::update_now) != 0 && read_u8(rdram, o + dbobj::no_collision) == 0;
}

void run_update(uint8_t* rdram, recomp_context* ctx, vaddr o) {
    // The object's address is the routine's argument, as dbobj_face_player_update expects.
    call_address(rdram, ctx, read_u32(rdram, o + dbobj::routine), o);
}

// What group followers take over from their leader.
struct LeaderMotion {
    uint16_t change[3];
    uint32_t state;
};

} // namespace

// Its one word (callers pass 1) is not read.
// contract: 1 word -> none
RECOMP_FUNC void dbobj_update_all(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t total = object_total(rdram);
    const uint32_t grouped = U32(read_s32(rdram, dbobj_group_count));
    // Grouped objects sit at the end of the table and are left to the records below: with 10
    // objects and 3 grouped, this covers 0 to 6. The count is unsigned, so the first test keeps
    // the subtraction from wrapping, and a negative group count skips the loop.
    for (uint32_t i = 0; grouped <= total && i < total - grouped; i++) {
        const vaddr o = dbobj_at(rdram, i);
        if (due(rdram, o)) run_update(rdram, ctx, o);
    }
    const vaddr records = read_u32(rdram, dbobj_group_records);
    const int32_t record_count = read_s32(rdram, dbobj_group_record_count);
    for (int32_t r = 0; r < record_count; r++) {
        const vaddr rec = records + group_record_size * static_cast<uint32_t>(r);
        // The top four bits of an entry are a tag and the low twelve an object index: 0x2015 is
        // tag 2, object 21. A record whose first entry has another tag is skipped whole.
        if ((read_u16(rdram, rec + 8) >> 12) != 2) continue;
        // Starts at zero, which is what the followers receive if the first entry's index lies
        // outside the table.
        LeaderMotion leader{};
        // The entry count is read again after every update: a routine may change it.
        for (uint32_t e = 0; e < read_u16(rdram, rec + 2) && e < group_entries_max; e++) {
            const uint16_t entry = read_u16(rdram, rec + 8 + 2 * e);
            if ((entry >> 12) != 2 || (entry & 0xFFF) >= total) continue;
            const vaddr o = dbobj_at(rdram, entry & 0xFFF);
            if (due(rdram, o)) {
                if (e > 0) {
                    // Written before the follower's routine runs, so that it works from its
                    // leader's motion. A follower that is not due is left alone.
                    for (uint32_t k = 0; k < 3; k++) write_u16(rdram, o + dbobj::pos_change + 2 * k, leader.change[k]);
                    write_u32(rdram, o + dbobj::update_state, leader.state);
                }
                run_update(rdram, ctx, o);
            }
            // Taken after the leader's own update, so the followers get this frame's values. It is
            // done even when the leader was not due, using what it last held.
            if (e == 0) {
                for (uint32_t k = 0; k < 3; k++) leader.change[k] = read_u16(rdram, o + dbobj::pos_change + 2 * k);
                leader.state = read_u32(rdram, o + dbobj::update_state);
            }
        }
    }
}

// The argument chooses the slot for the cutscene listing and is independent of the view v. An
// inactive view is passed over, so its list, count and seen bits keep their old contents.
RECOMP_FUNC void dbobj_visibility_update(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t s = U32(ctx->r4) & 3;
    const uint32_t total = object_total(rdram);
    for (uint32_t v = 0; v < view_total(rdram); v++) {
        if (!player_active(rdram, ctx, v)) continue;
        const vaddr list = read_u32(rdram, read_u32(rdram, dbobj_visible_lists + 4 * v));
        uint16_t count = 0;
        for (uint32_t i = 0; i < total;) {
            // The high four bits of flags tell how many following objects share this one's
            // visibility: 0x30 at object 5 makes the group 5 to 8. At most 15 can follow, which is
            // why 16 depths are enough.
            uint32_t last = i + (read_u8(rdram, dbobj_at(rdram, i) + dbobj::flags) >> 4);
            // Cuts off a group that would run past the table. total is at least 1 inside the loop,
            // so the subtraction cannot wrap.
            if (last >= total) last = total - 1;
            int32_t depths[16];
            bool group_seen = false;
            for (uint32_t j = i; j <= last; j++) {
                const vaddr o = dbobj_at(rdram, j);
                write_u8(rdram, o + dbobj::state, read_u8(rdram, o + dbobj::state) & ~(1u << v));
                // Uses a plain OR with no shortcut, because the call must run for each member: it
                // also sets the member's depth and may update its fade byte.
                group_seen |= object_in_view(rdram, ctx, j, v, s, depths[j - i]).seen;
            }
            // One visible member brings the whole group into the list. Members that were not seen
            // come along with their own fade bytes, and dbobj_draw skips those at 0.
            if (group_seen) {
                for (uint32_t j = i; j <= last; j++) {
                    const vaddr o = dbobj_at(rdram, j);
                    write_u8(rdram, o + dbobj::state, read_u8(rdram, o + dbobj::state) | (1u << v));
                    write_u16(rdram, list + 4 * count, static_cast<uint16_t>(j));
                    write_u16(rdram, list + 4 * count + 2, static_cast<uint16_t>(depths[j - i]));
                    count++;
                }
            }
            i = last + 1;
        }
        write_u16(rdram, dbobj_visible_counts + 2 * v, count);
    }
}

RECOMP_FUNC void dbobj_companions_update(uint8_t* rdram, recomp_context* ctx) {
    const int32_t last_view = read_s32(rdram, last_view_index);
    for (uint32_t i = 0; i < object_total(rdram); i++) {
        const vaddr o = dbobj_at(rdram, i);
        bool blocked = false;
        // Views 0 to last_view_index - 1 only: with one view none is consulted.
        for (int32_t v = 0; v < last_view && v < 4 && !blocked; v++) {
            // An active view in which the object has faded out completely blocks the shadow, and
            // the loop ends at the first such view.
            blocked = player_active(rdram, ctx, static_cast<uint32_t>(v)) &&
                      read_u8(rdram, o + dbobj::view_fades + static_cast<uint32_t>(v)) == 0;
        }
        const uint8_t looks = read_u8(rdram, o + dbobj::collision_flags);
        const bool wanted = (read_u8(rdram, o + dbobj::flags) & dbobj::removed) == 0 &&
                            read_u8(rdram, o + dbobj::wants_shadow) != 0 && (looks & dbobj::second_pass) == 0 &&
                            !blocked && listed(rdram, ctx, i, 0) && (looks & dbobj::drawable) != 0;
        // Zero means no shadow. Creation happens only at zero and destruction only at non-zero, so
        // repeated calls do not make a second one; if creation returns 0 it is tried again on the
        // next call.
        const vaddr companion = read_u32(rdram, o + dbobj::shadow_object);
        if (wanted && companion == 0) {
            write_u32(rdram, o + dbobj::shadow_object, U32(fn::shadow_create(rdram, ctx, 1u, ptr(o), 0u, 1u, 0u)));
        } else if (!wanted && companion != 0) {
            fn::object_destroy(rdram, ctx, into(companion));
            // Cleared so that the destroyed object is not used or destroyed again.
            write_u32(rdram, o + dbobj::shadow_object, 0u);
        }
    }
}

namespace {

// Corrects by one turn at most: -30 becomes 330 and 370 becomes 10, but 725 would only become 365.
// Callers must stay within a turn of the range.
float wrap_once(float a) {
    if (a < 0.0f) return a + 360.0f;
    if (a >= 360.0f) return a - 360.0f;
    return a;
}

float clamp(float v, float lo, float hi) { return v > hi ? hi : v < lo ? lo : v; }

float angle_delta(uint8_t* rdram, recomp_context* ctx, float a, float b) {
    return fn::angle_delta_deg(rdram, ctx, a, b);
}

// Offsets of FacePlayerParams.
namespace face {
// The fields up to range are floats; sound and sound_repeat are two-byte values.
constexpr uint32_t track_rate = 0x00, rest_rate = 0x04, max_step = 0x08, yaw_upper = 0x0C, yaw_lower = 0x10,
                   yaw_margin = 0x14, pitch_upper = 0x18, pitch_lower = 0x1C, pitch_margin = 0x20, rest_yaw = 0x24,
                   rest_pitch = 0x28, range = 0x2C, sound = 0x30, sound_repeat = 0x32;
}

} // namespace

// Picks a target yaw and pitch in degrees, moves the object's angles part of the way there, and
// starts a sound when there is a noticeable turn to make. The pitch is at offset 0 of the object
// and the yaw at offset 4.
RECOMP_FUNC void dbobj_face_player_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const vaddr p = read_u32(rdram, o + dbobj::routine_params);
    auto param = [&](uint32_t off) { return read_f32(rdram, p + off); };
    const vaddr player = character_of_slot(0);
    const float dx = read_f32(rdram, player + character_record::pos.offset) - static_cast<float>(read_s16(rdram, o + dbobj::pos));
    // Aims at a point 65 units above the character's position.
    const float dy = read_f32(rdram, player + character_record::pos.offset + 4) + 65.0f - static_cast<float>(read_s16(rdram, o + dbobj::pos + 2));
    const float dz = read_f32(rdram, player + character_record::pos.offset + 8) - static_cast<float>(read_s16(rdram, o + dbobj::pos + 4));
    const float dist_sq = dx * dx + dy * dy + dz * dz;
    write_f32(rdram, face_player_distance_sq, dist_sq);

    // The rest pose is the default; the tests below replace it only when the character is in range
    // and within the yaw limits.
    float target_yaw = param(face::rest_yaw), target_pitch = param(face::rest_pitch);
    float rate = param(face::rest_rate);
    if (!(dist_sq > param(face::range) * param(face::range))) {
        const float deg = read_f32(rdram, face_player_degrees);
        const float yaw = wrap_once(fn::atan2f_positive(rdram, ctx, dx, dz) * deg);
        float pitch = wrap_once(
            fn::atan2f_positive(rdram, ctx, dy, std::sqrt(dx * dx + dz * dz)) * deg);
        const float delta = angle_delta(rdram, ctx, param(face::rest_yaw), yaw);
        // Brings the pitch to a signed angle so that it can be compared with limits on both sides
        // of zero: 350 becomes -10.
        if (pitch > 180.0f) pitch -= 360.0f;
        // The margin lets the object hold at its limit before giving up. With an upper limit of 60
        // and a margin of 10, a delta of 65 is tracked and held to 60, while 75 sends the object
        // back to rest.
        if (!(delta > param(face::yaw_upper) + param(face::yaw_margin) ||
              delta < param(face::yaw_lower) - param(face::yaw_margin))) {
            rate = param(face::track_rate);
            target_yaw = wrap_once(param(face::rest_yaw) + clamp(delta, param(face::yaw_lower), param(face::yaw_upper)));
            const bool beyond = pitch > param(face::pitch_upper) + param(face::pitch_margin) ||
                                pitch < param(face::pitch_lower) - param(face::pitch_margin);
            // Too steep a pitch levels the object at 0, not at its rest pitch, while the yaw goes
            // on tracking.
            target_pitch = beyond ? 0.0f : clamp(pitch, param(face::pitch_lower), param(face::pitch_upper));
        }
    }
    if (target_pitch < 0.0f) target_pitch += 360.0f;

    // A single global timer, shared by the objects that run this routine. Zero is idle, -1 asks
    // for the sound in this call, and a positive value counts down the calls until it may be asked
    // for again.
    const vaddr timer_at = face_player_sound_timer;
    int16_t timer = read_s16(rdram, timer_at);
    const float t = angle_delta(rdram, ctx, read_f32(rdram, o + 4), target_yaw);
    // The turn is limited first and then scaled: 50 degrees to go with a max_step of 8 and a rate
    // of 0.5 moves 4 degrees.
    const float step = clamp(t, -param(face::max_step), param(face::max_step));
    write_f32(rdram, o + 4, wrap_once(read_f32(rdram, o + 4) + step * rate));
    if (timer == 0 && std::fabs(t) > 4.0f) timer = -1;
    // The stored pitch runs the opposite way to the target, so looking up by 10 is stored as 350.
    // Unlike the yaw, this step is scaled by rate alone and max_step does not apply.
    const float u = angle_delta(rdram, ctx, read_f32(rdram, o + 0), 360.0f - target_pitch);
    write_f32(rdram, o + 0, wrap_once(read_f32(rdram, o + 0) + u * rate));
    if (timer == 0 && std::fabs(u) > 4.0f) timer = -1;

    const uint16_t repeat = read_u16(rdram, p + face::sound_repeat);
    if (timer == -1) {
        // With no repeat time set, no sound is played and the timer stays at -1.
        if (repeat != 0) {
            timer = static_cast<int16_t>(repeat);
            // The falloff with squared distance only decides whether the sound is played at all;
            // the call itself passes a fixed 32000. The timer restarts even when the character is
            // too far away to hear it.
            const int32_t volume = trunc_w_s(32000.0f - dist_sq * read_f32(rdram, face_player_sound_falloff));
            if (volume > 0) fn::sound_play(rdram, ctx, read_u16(rdram, p + face::sound), 32000u, 64u, 0u, 0u);
        }
    } else if (timer > 0) {
        timer--;
    }
    write_u16(rdram, timer_at, static_cast<uint16_t>(timer));
}

} // namespace game
