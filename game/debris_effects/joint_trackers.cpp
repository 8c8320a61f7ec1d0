/*
 * Follows a point on a character's joint and drags a fading ribbon behind it. joint_tracker_update
 * has a step routine from a table refresh the point, then creates the ribbon or lets it go,
 * depending on visibility and distance moved. The ribbon keeps its points in a ring: one stage
 * appends, another limits the length and sets texture and alpha, the update lets the points fall
 * and the draw routine turns them into a strip facing the camera. Tracker and ribbon point at each
 * other, so both links must be cleared before either object goes away.
 */
#include <algorithm>

#include "game/behaviours/common/camera_strip.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/bound_groups.h"
#include "game/debris_effects/console_blocks.h"
#include "game/debris_effects/joint_ribbons.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/type_effects/point_ring.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/behaviours/common/vectors.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/modes/object_lists.h"
#include "game/kernel/standard_library.h"

namespace game {

namespace {

namespace jt = joint_tracker;
namespace jd = joint_tracker_data;
namespace tr = trail_ribbon;
namespace td = trail_ribbon_data;
namespace lo = lit_object;
namespace ld = lit_object_desc;

// This group's own, reached by address as the game does.

constexpr uint32_t char_shown = 0x07, char_id = 0x3B, char_flags = 0x94, char_anim = 0x84;
constexpr uint32_t char_water = 0xAD, char_joints = 0x1D4, char_camera = 0x318, char_player = 0x31C;
constexpr uint32_t player_first_person = 0x197;
constexpr uint8_t code_end = 61;
// Four floats apiece, one per view, which is why the draw routine refuses views outside 0 to 3.
constexpr vaddr yaw_sines = 0x800DD1D8, yaw_cosines = 0x800DD1E8;

float frame_time(uint8_t* rdram) { return read_f32(rdram, character_frame::frame_time); }

// Changes bit 0 and keeps the other bits of the byte.
void set_visible(uint8_t* rdram, vaddr t, bool on) {
    const uint8_t bits = load(rdram, t, jt::visible);
    store(rdram, t, jt::visible, static_cast<uint8_t>(on ? bits | 1 : bits & ~1));
}

// Gives 0 unless a complete record at that address lies in RAM. The id is not compared here;
// char_handler_update does that itself.
vaddr owner_of(uint8_t* rdram, vaddr t) {
    const vaddr c = load(rdram, t, jt::owner);
    return in_ram(c, character_record::size) ? c : 0;
}

vaddr payload_of(uint8_t* rdram, vaddr ribbon) { return load(rdram, ribbon, lo::tail); }

// The wrapped value comes back in f0. The call can disturb other registers, so a caller that has
// already set r2 must set it again.
float wrap(uint8_t* rdram, recomp_context* ctx, float value, float top, float bottom) {
    ctx->f12.fl = value;
    ctx->f14.fl = top;
    fn::wrap_float_range(rdram, ctx, value, top, bottom);
    return ctx->f0.fl;
}

} // namespace

// Spawns a tracker and returns it, or 0. The zeroed part covers the base payload; the `extra`
// bytes behind it are left for the caller to fill.
RECOMP_FUNC void joint_tracker_create(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t lifetime = U32(ctx->r4), flags = U32(ctx->r5) & 0xFF, step = U32(ctx->r6) & 0xFF;
    const uint32_t threshold = U32(ctx->r7), extra = arg_word(rdram, ctx, 4);
    const uint32_t tag = arg_word(rdram, ctx, 5) & 0xFF, group = arg_word(rdram, ctx, 6);
    const vaddr t = U32(fn::spawn_simple_object(rdram, ctx, lifetime, 0xFFFFFFFFu, uint32_t{jt::update_handler},
                                                0xFFFFFFFFu, flags, uint32_t{jt::object_kind}, jt::base_payload + extra,
                                                tag, group));
    if (t != 0) {
        zero_words(rdram, t + jt::trail.offset, jt::base_payload / 4);
        store(rdram, t, jt::step, static_cast<uint8_t>(step));
        // The threshold arrives as the raw bits of a float in an integer register, so it is stored
        // as a word without conversion.
        write_u32(rdram, t + jt::threshold.offset, threshold);
    }
    ctx->r2 = reg_of(t);
}

// Creates a tracker with step routine 0 and fills in the part that belongs to a character's joint.
RECOMP_FUNC void joint_handler_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t index = static_cast<uint8_t>(ctx->r5), hide = static_cast<uint8_t>(ctx->r6);
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    const vaddr t = U32(fn::joint_tracker_create(rdram, ctx, 300u, 0u, 0u, jt::default_threshold, jt::extra_payload,
                                                 tag, group));
    if (t == 0) return;
    store(rdram, t, jt::owner, c);
    // Clears the whole word before the id goes into one byte of it; in the other order the id
    // would be wiped.
    write_u32(rdram, t + jt::owner_id.offset, 0);
    store(rdram, t, jt::owner_id, in_ram(c, character_record::size) ? read_u8(rdram, c + char_id) : uint8_t{0});
    store(rdram, t, jt::point_index, index);
    // Signed, so that 0xFF turns into -1, which char_handler_update takes as having no hide
    // routine.
    store(rdram, t, jt::hide, static_cast<int8_t>(hide));
}

RECOMP_FUNC void broadcast_event_code61(uint8_t* rdram, recomp_context* ctx) {
    broadcast_char_event(rdram, ctx, U32(ctx->r4), code_end);
}

RECOMP_FUNC void char_handler_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    if (code == code_end) {
        // Here `data` is the address of a character pointer followed by an id byte. A match on
        // either one ends the tracker, so it is also found when the pointer has changed but the id
        // has not.
        if (in_ram(data, 8) && (read_u32(rdram, data) == load(rdram, t, jt::owner) ||
                                read_u8(rdram, data + 4) == load(rdram, t, jt::owner_id))) {
            fn::object_destroy(rdram, ctx, into(t));
        }
        return;
    }
    // Other codes go to the shared handler together with the addresses of the owner and id fields.
    fn::effect_message_default(rdram, ctx, ptr(data), code, into(t + jt::owner.offset), into(t + jt::owner_id.offset),
                               into(t));
}

// Step routine for a character's joint. Returns 0 when the owner is gone or has another id, which
// makes joint_tracker_update end the tracker, and non-zero to keep it, even while it is hidden.
RECOMP_FUNC void char_handler_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(ctx->r4), c = owner_of(rdram, t);
    ctx->r2 = 0;
    if (c == 0 || read_u32(rdram, c) == 0 || read_u8(rdram, c + char_id) != load(rdram, t, jt::owner_id)) return;
    // The character is still there: 1, or what the hide routine gives.
    const auto kept = [&] { ctx->r2 = 1; };
    const vaddr joints = read_u32(rdram, c + char_joints);
    const vaddr player = read_u32(rdram, c + char_player);
    // True when the character's player has the first-person byte set and the character has a
    // camera; the tracker is then hidden. The range check comes before the byte is read.
    const bool aiming = player != 0 && in_ram(player, player_first_person + 1) &&
                        read_u8(rdram, player + player_first_person) != 0 && read_u32(rdram, c + char_camera) != 0;
    if (joints == 0 || aiming || read_u8(rdram, c + char_shown) != 255) {
        // The point keeps its old position while hidden, so the first visible update may show a
        // large jump. joint_tracker_update covers this by asking for two visible updates in a row.
        set_visible(rdram, t, false);
        return kept();
    }
    const uint32_t i = load(rdram, t, jt::point_index);
    fn::joint_point_to_world(rdram, ctx, ptr(jd::offsets + 12 * i), into(t + jt::point),
                             ptr(joints + character_record::joint_matrix_size * read_u8(rdram, jd::joints + i)));
    // Has to come before the hide routine, because the hide routines below can just clear the bit.
    set_visible(rdram, t, true);
    const int8_t hide = load(rdram, t, jt::hide);
    if (hide == -1) return kept();
    const vaddr routine = read_u32(rdram, jd::hide_routines + 4 * static_cast<uint32_t>(hide));
    // The routine's result replaces the 1, so a routine that returned 0 would end the tracker.
    if (routine != 0) ctx->r2 = call_address(rdram, ctx, routine, t);
    else kept();
}

// Passes a message to the routine for the tracker's step index; a zero entry drops the message.
RECOMP_FUNC void char_handler_message_dispatch(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(ctx->r4);
    const uint32_t data = U32(ctx->r5), code = U32(ctx->r6) & 0xFF;
    const vaddr routine = read_u32(rdram, jd::message_routines + 4 * load(rdram, t, jt::step));
    if (routine != 0) ctx->r2 = call_address(rdram, ctx, routine, t, data, code);
}

// Moves the point, then decides about the ribbon. A ribbon starts on the second visible update in
// a row at the earliest, and goes loose when the tracker is hidden or jumps too far.
RECOMP_FUNC void joint_tracker_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(ctx->r4);
    // Must be read before the step routine runs, since that overwrites the point.
    const Vec3 before = read_vec3(rdram, t + jt::point);
    const bool was_visible = load(rdram, t, jt::visible) & 1;
    const vaddr step = read_u32(rdram, jd::point_steps + 4 * load(rdram, t, jt::step));
    // No routine, or a result of 0, ends the tracker. The ribbon link stays for now and is cleared
    // by the trail_owner_destroy functions.
    if (step == 0 || call_address(rdram, ctx, step, t) == 0) {
        write_u16(rdram, t + 0x0E, 0xFFFF);
        write_u8(rdram, t + 0x0D, read_u8(rdram, t + 0x0D) | 1);
        return;
    }
    const bool visible = load(rdram, t, jt::visible) & 1;
    if (visible && was_visible) {
        // The comparison is strict: with a threshold of 100 a move of 99 keeps the ribbon, while a
        // move of exactly 100 cuts it, so no long band is stretched across a jump.
        if (vec3_length_of(rdram, ctx, sub3(read_vec3(rdram, t + jt::point), before)) < load(rdram, t, jt::threshold)) {
            if (load(rdram, t, jt::trail) == 0) fn::trail_ribbon_create(rdram, ctx, into(t));
        } else {
            fn::trail_ribbon_detach(rdram, ctx, into(t));
        }
        return;
    }
    fn::trail_ribbon_detach(rdram, ctx, into(t));
}

// The hide routines return 1 whether they hide or not, so they cannot end the tracker. This one
// reacts to flag bit 1 or to animation 4, 10 or 12.
RECOMP_FUNC void joint_glow_hide_if_flag_or_anim(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(ctx->r4), c = owner_of(rdram, t);
    ctx->r2 = 1;
    if (c == 0) return;
    const uint16_t anim = read_u16(rdram, c + char_anim);
    if ((read_u32(rdram, c + char_flags) & 2) || anim == 4 || anim == 10 || anim == 12) set_visible(rdram, t, false);
}

RECOMP_FUNC void joint_glow_hide_if_no_anim(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(ctx->r4), c = owner_of(rdram, t);
    ctx->r2 = 1;
    if (c != 0 && read_u16(rdram, c + char_anim) == 0) set_visible(rdram, t, false);
}

// Hides the point while the character's byte at 0xAD is non-zero.
RECOMP_FUNC void joint_glow_hide_in_water(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(ctx->r4), c = owner_of(rdram, t);
    ctx->r2 = 1;
    if (c != 0 && read_u8(rdram, c + char_water) != 0) set_visible(rdram, t, false);
}

// Creates a ribbon at the tracker's point and links the two both ways. If creation fails the
// tracker's link stays 0, so joint_tracker_update tries again at its next visible step.
RECOMP_FUNC void trail_ribbon_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr owner = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x30 + ld::size + tr::payload_size);
    // The payload copy lies directly behind the descriptor in the same stack frame, whose size
    // counts both.
    const vaddr d = frame.at(0x30), p = d + ld::size;
    zero_words(rdram, d, ld::size / 4);
    copy_words(rdram, d + ld::position, owner + jt::point, 3);
    store(rdram, d, ld::timer, tr::lifetime);
    store(rdram, d, ld::flags, tr::created_flags);
    store(rdram, d, ld::kind, tr::kind);
    store(rdram, d, ld::third, static_cast<int8_t>(tr::stage_c));
    store(rdram, d, ld::part_count, static_cast<uint8_t>(tr::capacity));
    const vaddr ribbon = U32(fn::lit_object_create(rdram, ctx, ptr(d), tr::payload_size, tr::point_size,
                                                   uint32_t{tr::stage_a}, uint32_t{tr::stage_b}, uint32_t{tr::draw}, 0u,
                                                   0u, nullptr, uint32_t{read_u8(rdram, owner + 0x0C)},
                                                   uint32_t{read_u8(rdram, owner + 0x01)}));
    if (ribbon == 0) return;
    zero_words(rdram, p, tr::payload_size / 4);
    store(rdram, p, tr::owner, owner);
    // The first stretch of trail is measured from here; left at zero, it would start at the
    // world's origin.
    copy_words(rdram, p + tr::last_point, owner + jt::point, 3);
    fn::memcpy(rdram, ctx, into(payload_of(rdram, ribbon)), ptr(p), tr::written_payload);
    store(rdram, owner, jt::trail, ribbon);
}

// Cuts the ribbon loose without removing it: it stops following, gets a timer and fades on the
// points it has. Calling it again, or without a ribbon, does nothing.
RECOMP_FUNC void trail_ribbon_detach(uint8_t* rdram, recomp_context* ctx) {
    const vaddr owner = U32(ctx->r4), ribbon = load(rdram, owner, jt::trail);
    if (ribbon == 0) return;
    store(rdram, ribbon, lo::second, uint8_t{0});
    const uint16_t flags = load(rdram, ribbon, lo::flags);
    store(rdram, ribbon, lo::flags, static_cast<uint16_t>((flags & ~tr::attached) | tr::fading | tr::timed));
    store(rdram, ribbon, lo::timer, tr::fade_ticks);
    // The ribbon's link goes first, then the tracker's. With the owner at 0, trail_ribbon_unlink
    // later leaves the tracker alone, even if it has a new ribbon by then.
    store(rdram, payload_of(rdram, ribbon), tr::owner, 0u);
    store(rdram, owner, jt::trail, 0u);
}

RECOMP_FUNC void trail_owner_detach(uint8_t* rdram, recomp_context* ctx) {
    fn::trail_ribbon_detach(rdram, ctx, into(U32(ctx->r4)));
}

RECOMP_FUNC void trail_owner_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr owner = U32(ctx->r4);
    // The ribbon must be released first: the link is read from the tracker, and a ribbon still
    // attached would keep pointing at a destroyed object.
    fn::trail_owner_detach(rdram, ctx, into(owner));
    fn::simple_object_destroy_retire(rdram, ctx, into(owner));
}

RECOMP_FUNC void trail_owner_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr owner = U32(ctx->r4);
    fn::trail_owner_detach(rdram, ctx, into(owner));
    fn::simple_object_destroy_free(rdram, ctx, ptr(owner));
}

// Moves a height and its speed on by one time step under constant acceleration.
RECOMP_FUNC void ballistic_step_y(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4), speed = U32(ctx->r5);
    // The third argument is a float passed in an integer register, so its bits are reinterpreted,
    // not converted.
    const float dt = bits_float(ctx->r6);
    const float v = read_f32(rdram, speed);
    write_f32(rdram, speed, v + read_f32(rdram, td::fall_acceleration) * dt);
    // Uses the speed from before the update. With v = 10, dt = 2, an acceleration of -1 and a
    // square factor of -0.5, the height gains 20 - 2 = 18 and the speed drops to 8.
    write_f32(rdram, position + 4,
              read_f32(rdram, position + 4) + (v * dt + read_f32(rdram, td::fall_square) * dt * dt));
}

// Lets the stored points fall and returns 1. A fading ribbon with fewer than two points returns 0,
// since nothing can be drawn from it; one that is not fading may still gain points.
RECOMP_FUNC void trail_ribbon_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ribbon = U32(ctx->r4);
    point_ring::Ring ring = point_ring::ring_of(rdram, ribbon, tr::point_size);
    ctx->r2 = 0;
    if (ring.count < 2 && (load(rdram, ribbon, lo::flags) & tr::fading)) return;
    const float dt = frame_time(rdram);
    if (ring.next != ring.oldest) {
        // The end test sits inside the loop so that the oldest point is moved as well. An empty
        // ring is ruled out before, as it has no newest point to start from.
        for (int i = ring.newest();; i = ring.previous(i)) {
            fn::ballistic_step_y(rdram, ctx, into(ring.at(i)), into(ring.at(i) + tr::speed.offset), dt);
            if (i == ring.oldest) break;
        }
    }
    // The light sits at the tail end of the trail, or at the origin while there are no points.
    if (ring.count > 0) copy_words(rdram, ribbon + lo::light_position, ring.at(ring.oldest), 3);
    else zero_words(rdram, ribbon + lo::light_position, 3);
    ctx->r2 = 1;
}

// Builds the strip from the newest point to the oldest and returns the new list position. With
// fewer than two points, a bad view or no scratch memory it returns the start.
RECOMP_FUNC void trail_ribbon_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ribbon = U32(ctx->r4), start = U32(ctx->r5);
    const int16_t view = static_cast<int16_t>(ctx->r6);
    ctx->r2 = reg_of(start);
    const point_ring::Ring ring = point_ring::ring_of(rdram, ribbon, tr::point_size);
    if (ring.count < 2 || view < 0 || view > 3) return;
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr out = frame.at(0x30), sync = frame.at(0x34);
    // One pair a point and five wraps: the strip stops at the last pair that fits.
    const uint32_t bytes = U32(ring.capacity) * 32 + 160;
    fn::frame_scratch_get(rdram, ctx, into(ribbon + lo::scratch_slots), static_cast<int32_t>(view), bytes, into(out), nullptr);
    const vaddr buffer = read_u32(rdram, out);
    if (buffer == 0) {
        ctx->r2 = reg_of(start);  // again after the scratch request
        return;
    }
    write_u8(rdram, sync, 1);
    vaddr dl = start;
    dl = U32(
        fn::rs_set_texture(rdram, ctx, into(dl), ptr(td::texture), 0u, 0u, 0u, 0u, 31u, 0u, nullptr, into(sync), 62u));
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), 0x00200005u, 0x001F0600u));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), 76u, into(sync)));
    const uint32_t low = read_u32(rdram, td::render_mode) | read_u32(rdram, td::render_mode + 4);
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), read_u32(rdram, td::other_mode) | 0x80000u | 0x2CA0u, low,
                                  into(sync)));
    const uint16_t flags = load(rdram, ribbon, lo::flags);
    // Follows the timer down: 10 ticks left give 120. From 22 ticks on the product passes 255 and
    // wraps (22 * 12 = 264 becomes 8), so tr::fade_ticks must not exceed 21.
    const uint32_t fade = (flags & tr::fading) ? (static_cast<uint32_t>(load(rdram, ribbon, lo::timer)) * 12) & 0xFF : 255;
    StripTexture texture{2048, 0, true, 32768, true, true};
    texture.yaw_sin = read_f32(rdram, yaw_sines + 4 * static_cast<uint32_t>(view));
    texture.yaw_cos = read_f32(rdram, yaw_cosines + 4 * static_cast<uint32_t>(view));
    CameraFacingStrip strip(rdram, ctx, buffer, bytes, Vec3{}, dl, texture);
    auto pair = [&](const Vec3& at, uint8_t alpha, float s) {
        // Combines the point's alpha with the fade: 60 at fade 255 gives 59, and at fade 120 it
        // gives 28.
        StripPair p{at, Vec3{}, tr::half_width, 0, static_cast<uint8_t>((alpha * fade) >> 8)};
        p.texel = s;
        return strip.add(p);
    };
    bool skip_newest = false;
    if (flags & tr::attached) {
        // While attached, the strip begins at the tracker's current position with alpha 0, ahead
        // of the newest stored point, so the ribbon reaches the joint between two appended points.
        pair(read_vec3(rdram, ribbon + lo::position), 0, load(rdram, payload_of(rdram, ribbon), tr::scroll));
    } else {
        const vaddr n = ring.at(ring.newest());
        pair(read_vec3(rdram, n), load(rdram, n, tr::alpha), load(rdram, n, tr::coordinate));
        // The newest point has just been added as the start; without the skip the walk would add
        // it twice.
        skip_newest = true;
    }
    ring.walk_newest_first([&](int i) {
        if (skip_newest) {
            skip_newest = false;
            return;
        }
        const vaddr p = ring.at(i);
        pair(read_vec3(rdram, p), load(rdram, p, tr::alpha), load(rdram, p, tr::coordinate));
    });
    ctx->r2 = reg_of(strip.display_list());
}

RECOMP_FUNC void trail_ribbon_unlink(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ribbon = U32(ctx->r4), owner = load(rdram, payload_of(rdram, ribbon), tr::owner);
    // Only the owner's link to this very ribbon is cleared.
    if (owner != 0 && load(rdram, owner, jt::trail) == ribbon) store(rdram, owner, jt::trail, 0u);
}

RECOMP_FUNC void light_trail_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ribbon = U32(ctx->r4);
    // Unlinking reads the owner from the ribbon's payload, so it has to happen before the ribbon
    // is destroyed.
    fn::trail_ribbon_unlink(rdram, ctx, ptr(ribbon));
    fn::lit_object_destroy_retire(rdram, ctx, ptr(ribbon));
}

RECOMP_FUNC void trail_ribbon_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ribbon = U32(ctx->r4);
    fn::trail_ribbon_unlink(rdram, ctx, ptr(ribbon));
    fn::lit_object_destroy_free(rdram, ctx, ptr(ribbon));
}

// Adds points at an even spacing in time, one per four time units, however long the frame was.
// Returns 0 once the tracker is gone or hidden, otherwise 1.
RECOMP_FUNC void light_trail_append_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ribbon = U32(ctx->r4), payload = payload_of(rdram, ribbon);
    const vaddr tracker = load(rdram, payload, tr::owner);
    ctx->r2 = 0;
    if (tracker == 0 || !(load(rdram, tracker, jt::visible) & 1)) return;
    const Vec3 cur = read_vec3(rdram, tracker + jt::point);
    // Updated even when no point is added, because the draw routine and the shape step use it as
    // the head of the trail.
    write_vec3(rdram, ribbon + lo::position, cur);
    const float time = frame_time(rdram);
    // Counts the points due. From 0, a time of 6 gives 1.5: one point is stored and 0.5 is carried
    // over. A time of 4 gives exactly 1 and adds nothing yet, because the test is strict.
    float acc = load(rdram, payload, tr::accumulator) + 0.25f * time;
    if (acc > 1.0f) {
        point_ring::Ring ring = point_ring::ring_of(rdram, ribbon, tr::point_size);
        const float inv = 1.0f / acc;
        float t = load(rdram, payload, tr::time_carry) + time;
        // Time per point. In the example with 1.5 points due and no carried time, 6 / 1.5 = 4, so
        // the point gets 6 units of falling and 2 remain as the carry.
        const float dt = t * inv;
        Vec3 p = read_vec3(rdram, payload + tr::last_point);
        // Splits the way from the last point to the current one by the same share, so that a fast
        // move is filled with evenly spaced points.
        const Vec3 step{(cur.x - p.x) * inv, (cur.y - p.y) * inv, (cur.z - p.z) * inv};
        while (acc > 1.0f) {
            const vaddr slot = ring.at(ring.next);
            zero_words(rdram, slot, tr::point_size / 4);
            write_vec3(rdram, slot, p);
            // The slot was zeroed, so the point starts at rest. It falls for the time since it was
            // due, which makes the older points of one frame hang lower than the later ones.
            fn::ballistic_step_y(rdram, ctx, into(slot), into(slot + tr::speed.offset), t);
            ring.push();
            p = Vec3{p.x + step.x, p.y + step.y, p.z + step.z};
            t -= dt;
            acc -= 1.0f;
        }
        // `ring` is a local copy; without this the pushed points would be lost.
        point_ring::store_ring(rdram, ribbon, ring);
        write_vec3(rdram, payload + tr::last_point, p);
        store(rdram, payload, tr::time_carry, t);
    }
    store(rdram, payload, tr::accumulator, acc);
    ctx->r2 = 1;
}

// Limits the trail's length, then sets each kept point's texture coordinate and alpha from its
// distance along the trail. With fewer than two points there is no segment and nothing changes.
RECOMP_FUNC void light_trail_shape_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ribbon = U32(ctx->r4), payload = payload_of(rdram, ribbon);
    ctx->r2 = 1;
    point_ring::Ring ring = point_ring::ring_of(rdram, ribbon, tr::point_size);
    if (ring.count < 2) return;
    const float time = frame_time(rdram);

    // The length cap: each point's segment to the next newer one, the
    // oldest kept point pulled in onto the cap and the older ones dropped.
    const bool attached = load(rdram, ribbon, lo::flags) & tr::attached;
    // Attached, the first segment runs from the tracker's position to the newest point. Detached,
    // the newest point is itself the start and keeps the length it had before.
    Vec3 newer = attached ? read_vec3(rdram, ribbon + lo::position) : read_vec3(rdram, ring.at(ring.newest()));
    int i = attached ? ring.newest() : ring.previous(ring.newest());
    float total = 0.0f;
    StackFrame frame(rdram, ctx, 12);
    const vaddr offset = frame.at(0);
    for (int n = 0; n < ring.capacity; n++) {
        const vaddr at = ring.at(i);
        const Vec3 p = read_vec3(rdram, at);
        write_vec3(rdram, offset, {p.x - newer.x, p.y - newer.y, p.z - newer.z});
        const float seg = fn::vec3_length(rdram, ctx, ptr(offset));
        store(rdram, at, tr::length, seg);
        total += seg;
        if (total > tr::length_cap) {
            if (seg != 0.0f) {
                // Share of the segment beyond the cap. With a cap of 100, a total of 120 and a
                // segment of 40, f is 0.5: the point moves halfway to its newer neighbour and the
                // length becomes 20, so the total is 100 again.
                const float f = (total - tr::length_cap) / seg;
                write_vec3(rdram, at, Vec3{p.x - (p.x - newer.x) * f, p.y - (p.y - newer.y) * f, p.z - (p.z - newer.z) * f});
                store(rdram, at, tr::length, seg * (1.0f - f));
            }
            total = tr::length_cap;
            // Must follow the move of point i, which stays as the new end of the trail.
            ring.keep_from(i);
            break;
        }
        newer = p;
        if (i == ring.oldest) break;
        i = ring.previous(i);
    }
    point_ring::store_ring(rdram, ribbon, ring);

    // The texture scrolls along the trail.
    float scroll = load(rdram, payload, tr::scroll) + -41.0f * time;
    // Wrapping keeps the growing offset within range; the coordinates below are wrapped again
    // because the distance is added to it.
    scroll = wrap(rdram, ctx, scroll, read_f32(rdram, td::scroll_top), -16384.0f);
    store(rdram, payload, tr::scroll, scroll);
    const float k3 = read_f32(rdram, td::coordinate_scale), top = read_f32(rdram, td::coordinate_top);
    float s = 0.0f;
    ring.walk_newest_first([&](int j) {
        // The own length is added before use, so the coordinate counts from the head, where the
        // draw routine uses the bare scroll value.
        s += load(rdram, ring.at(j), tr::length);
        store(rdram, ring.at(j), tr::coordinate, wrap(rdram, ctx, scroll + s * k3, top, -16384.0f));
    });

    // The alpha: opaque near the newest point, then fading to 0.
    const float opaque = total * read_f32(rdram, td::opaque_share), fade = total - opaque;
    float d = 0.0f;
    ring.walk_newest_first([&](int j) {
        uint8_t alpha = 60;
        if (d > opaque) {
            // A trail with no fading part shows nothing past its opaque part.
            alpha = fade > 0.0f ? static_cast<uint8_t>(truncation_to_unsigned((fade - std::min(d - opaque, fade)) / fade * 60.0f))
                                : 0;
        }
        store(rdram, ring.at(j), tr::alpha, alpha);
        // Added after use, so the newest point has distance 0 and gets the full 60.
        d += load(rdram, ring.at(j), tr::length);
    });
    ctx->r2 = 1;  // again after the scroll's wrap calls
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(joint_tracker_create, 0x151D71B0, 0),
    GAME_FUNC(joint_tracker_update, 0x151D7264, 0),
    GAME_FUNC(char_handler_message_dispatch, 0x151D73A8, 92),
    GAME_FUNC(trail_owner_detach, 0x151D7404, 32),
    GAME_FUNC(trail_owner_destroy_retire, 0x151D7424, 44),
    GAME_FUNC(trail_owner_destroy_free, 0x151D7450, 44),
    GAME_FUNC(broadcast_event_code61, 0x151D747C, 52),
    GAME_FUNC(joint_handler_create, 0x151D74B0, 136),
    GAME_FUNC(char_handler_message, 0x151D7538, 140),
    GAME_FUNC(char_handler_update, 0x151D75C4, 352),
    GAME_FUNC(joint_glow_hide_if_flag_or_anim, 0x151D7724, 0),
    GAME_FUNC(joint_glow_hide_if_no_anim, 0x151D7770, 0),
    GAME_FUNC(joint_glow_hide_in_water, 0x151D779C, 0),
    GAME_FUNC(trail_ribbon_detach, 0x151D77C8, 104),
    GAME_FUNC(trail_ribbon_create, 0x151D7830, 252),
    GAME_FUNC(trail_ribbon_update, 0x151D792C, 268),
    GAME_FUNC(light_trail_append_step, 0x151D7A38, 0),
    GAME_FUNC(light_trail_shape_step, 0x151D7CD0, 0),
    GAME_FUNC(trail_ribbon_draw, 0x151D80C4, 1620),
    GAME_FUNC(ballistic_step_y, 0x151D8718, 76),
    GAME_FUNC(trail_ribbon_unlink, 0x151D8764, 28),
    GAME_FUNC(light_trail_destroy, 0x151D8780, 0),
    GAME_FUNC(trail_ribbon_destroy_free, 0x151D87AC, 52),
};
} // namespace

// The array behind this has the same name in the other tables' files; the unnamed namespace keeps
// them from clashing, and this reference is what other code can link to.
extern const FunctionTable joint_tracker_functions = functions;

} // namespace game
