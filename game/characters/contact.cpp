// Where characters may be: contact between characters (pushing apart),
// the room's keep-in and keep-out circles, water currents, and the two
// services on pairs of player slots (identity swap, contact reactions).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/camera/camera_record.h"
#include "game/characters/motion.h"
#include "motion_calls.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/characters/character_services.h"
#include "game/characters/placements.h"
#include "game/characters/turning.h"
#include "game/characters/visibility.h"
#include "game/chardraw/attachments.h"
#include "game/gfx/leaf_maths.h"
#include "game/modes/object_lists.h"
#include "game/scripting/entity_volumes.h"
#include "game/type_effects/type_handlers.h"

namespace game {

using namespace motion_data;
using namespace motion;
namespace ps = player_state;

namespace {

// These four are addresses in game memory, not the values themselves; the code reads the float at
// each one when it needs it.
constexpr vaddr push_factor = 0x80099524;
constexpr vaddr push_min_distance = 0x80099528;
constexpr vaddr push_factor_pusher = 0x8009952C;
constexpr vaddr offset_radians_per_degree = 0x80099520;
constexpr float drift_fraction = 0.06f;
// The order is radius, height, vertical offset of the centre, then the across and along offsets,
// matching the last five arguments of char_ellipsoid_contact. All are unscaled.
constexpr float type52_box_large[5] = {120.0f, 250.0f, 120.0f, -130.0f, 0.0f};
constexpr float type52_box_small[5] = {130.0f, 140.0f, 250.0f, -50.0f, 0.0f};

// Ranks a character from 0 to 3. Bit 0x200 alone gives 2 and outranks bit 1 alone, which gives 1;
// both together give 3.
uint32_t weight_of(uint32_t flags) { return ((flags & 1) ? 1 : 0) | ((flags & 0x200) ? 2 : 0); }

vaddr player_state_of_record(uint8_t* rdram, vaddr c) { return load(rdram, c, cr::player_state); }

} // namespace

// Tests one character against the other slots and pushes it out of those it overlaps. The argument
// n has to be the character's own slot, as it is used to skip the character itself and whatever it
// owns. The position is read once for the tests, while char_push_apart rereads the record, so
// several pushes in one pass add up.
RECOMP_FUNC void char_collide_chars(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t n = U32(ctx->r5) & 0xFF;
    // The touch results are cleared before any early return, so a character that takes no part
    // leaves no touches from an earlier call behind.
    write_u32(rdram, touch_mask, 0);
    write_u8(rdram, touch_pusher_slot, 0);
    write_u8(rdram, touch_stand_slot, 0);
    const bool player_kind = load(rdram, c, cr::class_word) == 1;
    const vaddr state = player_kind && n < character_data::slot_count
                            ? player_state_of_record(rdram, character_of_slot(n)) : 0;
    if (state != 0 && (load(rdram, state, ps::movement_mode) != 0 || load(rdram, state, ps::thrown) != 0)) return;
    const uint32_t flags = load(rdram, c, cr::flags);
    if (load(rdram, c, cr::link_back) >= 100 || load(rdram, c, cr::bounds_radius) == 0 || load(rdram, c, cr::owner) != 0 ||
        (flags & 0x01004000) != 0) {
        return;
    }
    StackFrame frame(rdram, ctx, 0x40);
    const int16_t r = load(rdram, c, cr::bounds_radius);
    const Vec3 p = position(rdram, c);
    const float yc = p.y + load(rdram, c, cr::bounds_centre);
    const float e = load(rdram, c, cr::bounds_ratio);
    // With this flag the loop covers slot 0 alone. When the other character has the same flag, it
    // is skipped unless this one has a player number.
    const uint32_t last = (flags & 0x02000000) ? 1 : character_data::searched_slots;
    for (uint32_t s = 0; s < last; s++) {
        const vaddr o = character_of_slot(s);
        if (!in_use(rdram, o) || load(rdram, o, cr::bounds_radius) < 2) continue;
        const uint32_t o_flags = load(rdram, o, cr::flags);
        if ((o_flags & 0x02000000) && load(rdram, c, cr::player) == cr::not_a_player) continue;
        // Owners are stored as slot + 1, leaving 0 for none: an object owned by slot 4 holds 5.
        if ((o_flags & 0x01000000) || s == n || load(rdram, o, cr::owner) == n + 1 || load(rdram, o, cr::link_back) >= 100 ||
            load(rdram, o, cr::active) == 0) {
            continue;
        }
        const Vec3 q = position(rdram, o);
        const float dx = p.x - q.x, dz = p.z - q.z;
        // Multiplying the height difference by the average radius-to-height ratio squashes the two
        // ellipsoids so they can be compared like spheres. With both ratios at 0.5, centres 100
        // units apart vertically count as 50.
        const float dy = (yc - (q.y + load(rdram, o, cr::bounds_centre))) * (e + load(rdram, o, cr::bounds_ratio)) * 0.5f;
        const float d2 = dx * dx + dy * dy + dz * dz;
        // This is a proximity test separate from the push below. The reach is compared with d2
        // directly, so the value in memory has to be a squared distance.
        if (read_u8(rdram, multiplayer_active) != 0 && d2 < read_f32(rdram, armed_notice_reach) && player_kind &&
            load(rdram, o, cr::class_word) == 1 && load(rdram, c, cr::team) != load(rdram, o, cr::team) && state != 0) {
            const vaddr o_state = player_state_of_record(rdram, o);
            if (load(rdram, state, ps::action_kind) == 0 && o_state != 0 && load(rdram, o_state, ps::action_kind) != 0) {
                store(rdram, state, ps::anim_timer_a, 20);
            }
        }
        const float sum = static_cast<float>(r + load(rdram, o, cr::bounds_radius));
        // Comparing squares saves the root for pairs that really overlap.
        if (d2 < sum * sum) {
            fn::char_push_apart(rdram, ctx, into(c), ptr(o), dx, dy, dz, d2, sum, s);
        }
        // Type 52 has a second, offset ellipsoid tested in addition to its ordinary bounds, so one
        // pass can push twice. The shape selector picks its dimensions.
        if (load(rdram, o, cr::type) == 52) {
            const float* box = load(rdram, o, cr::shape_selector) == 2 ? type52_box_large : type52_box_small;
            fn::char_ellipsoid_contact(rdram, ctx, into(c), ptr(o), p.x, yc, p.z, e, static_cast<float>(r), s, box[0],
                                       box[1], box[2], box[3], box[4]);
        }
    }
}

// Moves the first character away from the second, which stays where it is. The caller passes the
// offset from second to first, its squared length and the sum of the radii.
RECOMP_FUNC void char_push_apart(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), b = U32(ctx->r5);
    float dx = bits_float(ctx->r6);
    const float dy = bits_float(ctx->r7);
    const float dz = arg_float(rdram, ctx, 4);
    float d2 = arg_float(rdram, ctx, 5);
    const float sum = arg_float(rdram, ctx, 6);
    const uint32_t slot = arg_word(rdram, ctx, 7) & 0xFF;
    // The touch is recorded before the tests that may refuse the push, so the mask can name
    // characters that moved nobody. A slot of 32 or more has no bit and leaves the mask unchanged.
    write_u32(rdram, touch_mask, read_u32(rdram, touch_mask) | (slot < 32 ? 1u << slot : 0u));
    float factor = read_f32(rdram, push_factor);
    const uint32_t b_flags = load(rdram, b, cr::flags);
    if (b_flags & 0x10) {
        write_u8(rdram, touch_pusher_slot, slot);
        factor = read_f32(rdram, push_factor_pusher);
        if (load(rdram, b, cr::type) == 0x61 && load(rdram, a, cr::class_word) == 1) return;
    }
    // A lighter character never pushes a heavier one.
    if (weight_of(b_flags) < weight_of(load(rdram, a, cr::flags))) return;
    // Adding 100 keeps slot 0 distinct from the cleared value 0: slot 3 is written as 103.
    if ((b_flags & 0x400) && load(rdram, b, cr::floor_dist) == 0.0f) write_u8(rdram, touch_stand_slot, slot + 100);
    // Almost coincident centres would give a tiny divisor, so a distance from memory replaces it.
    // When there is no horizontal offset, dx is set to 1 so that the push has a sideways
    // direction.
    if (d2 < 1.0f) d2 = read_f32(rdram, push_min_distance);
    if (dx == 0.0f && dz == 0.0f) dx = 1.0f;
    const float d = std::sqrt(d2);
    // The push is the overlap times the factor: a sum of 100 at distance 60 gives 40 times the
    // factor. As dy arrives already squashed, the vertical part of the move is reduced as well.
    const float push = (sum - d) * factor;
    const Vec3 p = position(rdram, a);
    set_position(rdram, a, {p.x + push * dx / d, p.y + push * dy / d, p.z + push * dz / d});
}

// Tests a point with a radius against an ellipsoid whose centre is offset from the second
// character and turns with its facing. On overlap it hands the same kind of offset to
// char_push_apart as char_collide_chars does.
RECOMP_FUNC void char_ellipsoid_contact(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), b = U32(ctx->r5);
    const Vec3 point{bits_float(ctx->r6), bits_float(ctx->r7), arg_float(rdram, ctx, 4)};
    const float ratio = arg_float(rdram, ctx, 5), radius = arg_float(rdram, ctx, 6);
    const uint32_t slot = arg_word(rdram, ctx, 7);
    const float b_radius0 = arg_float(rdram, ctx, 8), b_height0 = arg_float(rdram, ctx, 9);
    const float b_offset = arg_float(rdram, ctx, 10), across = arg_float(rdram, ctx, 11), along = arg_float(rdram, ctx, 12);
    StackFrame frame(rdram, ctx, 0x28);
    const float sx = load(rdram, b, cr::scale_x), sy = load(rdram, b, cr::scale_y);
    const vaddr second = frame.at(0x20);
    fn::offset_rotate_deg(rdram, ctx, load(rdram, b, cr::facing), across, along, sx, into(second));
    // The rotation returns one coordinate in f0 and the other through the address, so f0 is taken
    // straight after the call, before another call can replace it.
    const float ox = ctx->f0.fl, oz = read_f32(rdram, second);
    const float b_radius = b_radius0 * sx, b_height = b_height0 * sy;
    const Vec3 q = position(rdram, b);
    const Vec3 centre{q.x + ox, q.y + b_offset * sy, q.z + oz};
    const float dx = point.x - centre.x, dz = point.z - centre.z;
    // The ellipsoid's ratio comes from its scaled size, so the height has to be nonzero. The large
    // type 52 shape at equal scales has 120 / 250 = 0.48; averaged with a ratio of 0.52 that is
    // 0.5.
    const float dy = (point.y - centre.y) * (ratio + b_radius / b_height) * 0.5f;
    const float d2 = dx * dx + dy * dy + dz * dz;
    const float sum = radius + b_radius;
    if (d2 < sum * sum) {
        fn::char_push_apart(rdram, ctx, into(a), ptr(b), dx, dy, dz, d2, sum, slot);
    }
}

RECOMP_FUNC void offset_rotate_deg(uint8_t* rdram, recomp_context* ctx) {
    const float degrees = ctx->f12.fl;
    float a = ctx->f14.fl, b = bits_float(ctx->r6);
    const float scale = bits_float(ctx->r7);
    const vaddr out = arg_word(rdram, ctx, 4);
    if (scale != 1.0f) {
        a *= scale;
        b *= scale;
    }
    StackFrame frame(rdram, ctx, 0x20);
    // Facing is measured from 90 degrees. At 90 the angle is 0, so f0 returns a and the address
    // gets b; at 0 degrees f0 returns -b and the address gets a.
    const float theta = (degrees - 90.0f) * read_f32(rdram, offset_radians_per_degree);
    const float c = fn::fast_cosf(rdram, ctx, theta);
    const float s = fn::fast_sinf(rdram, ctx, theta);
    write_f32(rdram, out, b * c - a * s);
    ctx->f0.fl = a * c + b * s;
}

// Holds a character within the union of the zone's keep-in circles and outside its keep-out
// circles, changing x and z but not the height. The square limit for type 58 is applied first and
// needs no zone table.
RECOMP_FUNC void char_zone_bounds(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t z = U32(ctx->r5) & 0xFF;
    Vec3 p = position(rdram, c);
    if (load(rdram, c, cr::type) == 58) {
        p.x = std::clamp(p.x, -1200.0f, 1200.0f);
        p.z = std::clamp(p.z, -1200.0f, 1200.0f);
        set_position(rdram, c, p);
    }
    const vaddr table = read_u32(rdram, zone_sets);
    if (z == 0 || table == 0 || load(rdram, c, cr::link_back) >= 100) return;
    vaddr entry = table;
    while (read_u32(rdram, entry) != 0 && read_u16(rdram, entry + 6) != z) entry += 8;
    const vaddr circles = read_u32(rdram, entry);
    if (circles == 0) return;
    const uint32_t count = read_u16(rdram, entry + 4);
    bool inside = false, any_keep_in = false, moved = false;
    float best = read_f32(rdram, zone_best_start);
    float cand_x = 0.0f, cand_z = 0.0f;
    const float eps = read_f32(rdram, zone_epsilon);
    for (uint32_t i = 0; i < count; i++) {
        const vaddr circle = circles + 10 * i;
        // The top bit marks a keep-out circle and the other 15 bits are the radius: 0x8064 is a
        // keep-out circle of radius 100.
        const uint16_t rw = read_u16(rdram, circle + 8);
        const bool keep_out = (rw & 0x8000) != 0;
        // One containing keep-in circle is enough, so the others are skipped, while keep-out
        // circles must still be tested.
        if (inside && !keep_out) continue;
        const float bottom = read_s16(rdram, circle + 4), height = read_s16(rdram, circle + 6);
        if (p.y < bottom || p.y > bottom + height) continue;
        const float cx = read_s16(rdram, circle), cz = read_s16(rdram, circle + 2);
        const float dx = p.x - cx, dz = p.z - cz;
        const float d2 = dx * dx + dz * dz + eps;
        const float r = static_cast<float>(rw & 0x7FFF);
        const float d = std::sqrt(d2);
        if (keep_out) {
            if (d2 < r * r) {
                // Puts the point on the rim along the line from the centre. As p changes at once,
                // later circles test the moved position, which makes the order of the list matter.
                p.x = cx + dx / d * r;
                p.z = cz + dz / d * r;
                moved = true;
            }
            continue;
        }
        any_keep_in = true;
        if (d2 < r * r) {
            inside = true;
        } else if (d - r < best) {
            best = d - r;
            cand_x = cx + dx / d * r;
            cand_z = cz + dz / d * r;
        }
    }
    if (any_keep_in && !inside) {
        p.x = cand_x;
        p.z = cand_z;
        moved = true;
    }
    // The record is written and flag 0x2000 raised when a circle moved the character; the type 58
    // limit by itself does not raise it.
    if (moved) {
        set_position(rdram, c, p);
        store(rdram, c, cr::state_flags, load(rdram, c, cr::state_flags) | 0x2000);
    }
}

// Picks the water current for the room. Room 4 has a fixed heading and speed, while the other
// listed rooms name a path by placement id. Any other room does nothing.
RECOMP_FUNC void char_zone_checks(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    const uint32_t slot = read_u8(rdram, character_data::current_slot);
    auto entity = [&](uint32_t id) { return fn::entity_test_for_player(rdram, ctx, slot, id) != 0; };
    int32_t id = -1;
    switch (read_u32(rdram, motion_data::current_room)) {
    case 4:
        fn::char_blend_zone_push(rdram, ctx, into(c), 0x4000u, 50.0f, drift_fraction);
        return;
    case 6: id = 28; break;
    // The first missing entity decides: without 0x4028 the id is 12, then without 0x400E it is 10.
    // With both present, 0x400D chooses between 6 and 9.
    case 41: id = !entity(0x4028) ? 12 : !entity(0x400E) ? 10 : entity(0x400D) ? 6 : 9; break;
    case 43: id = 18; break;
    case 65: id = entity(0x401F) ? 26 : 27; break;
    default: return;
    }
    // The id has to be turned into an index first, because char_follow_current uses the index to
    // address its path tables. A result of -1 means there is no path to follow.
    const int32_t index = S32(fn::room_placement_index(rdram, ctx, static_cast<uint32_t>(id)));
    if (index != -1) fn::char_follow_current(rdram, ctx, into(c), static_cast<uint32_t>(index));
}

// Finds the path point nearest the character, takes the segment beside it and blends in a push
// along that segment's direction. Paths of fewer than three points are ignored, as they have no
// inner point.
RECOMP_FUNC void char_follow_current(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t p = U32(ctx->r5) & 0xFF;
    const vaddr paths = read_u32(rdram, turning_data::zone_records), lengths = read_u32(rdram, turning_data::zone_point_counts);
    if (paths == 0 || lengths == 0) return;
    const uint32_t n = read_u8(rdram, lengths + p);
    if (n < 3) return;
    const vaddr points = read_u32(rdram, paths + 4 * p);
    const Vec3 at = position(rdram, c);
    const int32_t px = static_cast<int16_t>(trunc_w_s(at.x)), pz = static_cast<int16_t>(trunc_w_s(at.z));
    auto distance2 = [&](uint32_t i) {
        // The differences can reach 65535, and the sum of two such squares does not fit 32 bits,
        // hence the 64-bit arithmetic.
        const int64_t dx = px - read_s16(rdram, points + 8 * i), dz = pz - read_s16(rdram, points + 8 * i + 4);
        return dx * dx + dz * dz;
    };
    uint32_t i = 0;
    int64_t best = distance2(0);
    for (uint32_t k = 1; k < n; k++) {
        if (const int64_t d = distance2(k); d < best) {
            best = d;
            i = k;
        }
    }
    // Stopping at either end guarantees that i - 1 and i + 1 both exist below, and that the
    // segment's second point stays inside the path even after i is lowered.
    if (i == 0 || i == n - 1) return;
    // Beyond roughly 167 units from the nearest point, the closer neighbour decides whether the
    // segment before it is used. Nearer than that, the segment starting at the point is taken.
    if (best >= 28001 && distance2(i - 1) < distance2(i + 1)) i--;
    const vaddr a = points + 8 * i, b = a + 8;
    // The speed belongs to the segment's end point, and 0 selects the default of 8. The blend
    // fraction grows with speed up to a limit of 1.
    const uint16_t speed_word = read_u16(rdram, b + 6);
    const float v = speed_word != 0 ? static_cast<float>(speed_word) : 8.0f;
    const float f = std::min(v * read_f32(rdram, current_blend_rate), 1.0f);
    StackFrame frame(rdram, ctx, 0x20);
    const uint16_t yaw = yaw_from_delta(rdram, ctx, static_cast<float>(read_s16(rdram, b) - read_s16(rdram, a)),
                                        static_cast<float>(read_s16(rdram, a + 4) - read_s16(rdram, b + 4)));
    const vaddr state = load(rdram, c, cr::player_state);
    // Setting the low bit keeps the stored heading from being 0: a yaw of 0 is stored as 1.
    // Currents of speed 20 or less leave the heading alone.
    if (state != 0 && v > 20.0f) store(rdram, state, ps::current_heading, yaw | 1);
    fn::char_blend_zone_push(rdram, ctx, into(c), uint32_t{yaw}, v, f);
}

// Exchanges two whole character records, then puts back the fields that belong to a slot and not
// to its occupant. The second argument's slot receives its view's camera and the first one's
// camera is cleared, so the order of the arguments matters.
RECOMP_FUNC void char_swap_identity(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ra = U32(ctx->r4), rb = U32(ctx->r5);
    const uint32_t a = slot_of_character(ra), b = slot_of_character(rb);
    StackFrame frame(rdram, ctx, 0x20);
    // Sent before the copy, while both records still hold their own contents.
    fn::broadcast_all_code45(rdram, ctx, ptr(ra), ptr(rb));
    // Both records are read out in full before either is written, so neither write destroys data
    // that is still needed.
    std::vector<uint8_t> temp(cr::size);
    read_bytes(rdram, ra, temp.data(), cr::size);
    std::vector<uint8_t> other(cr::size);
    read_bytes(rdram, rb, other.data(), cr::size);
    write_bytes(rdram, ra, other.data(), cr::size);
    write_bytes(rdram, rb, temp.data(), cr::size);
    // The copy brought over the other slot's numbers, so they are rebuilt from the slot: slot 2
    // gets player 2, id 3 and placement 2.
    store(rdram, rb, cr::player, b);
    store(rdram, rb, cr::id, b + 1);
    store(rdram, rb, cr::placement, b);
    store(rdram, rb, cr::camera, camera_of_view(rdram, b));
    store(rdram, ra, cr::player, a);
    store(rdram, ra, cr::id, a + 1);
    store(rdram, ra, cr::placement, a);
    store(rdram, ra, cr::camera, 0);
    // Each slot keeps its own placement record.
    const uint32_t pa = load(rdram, ra, cr::placement_rec);
    store(rdram, ra, cr::placement_rec, load(rdram, rb, cr::placement_rec));
    store(rdram, rb, cr::placement_rec, pa);
    // This is the state that arrived with the copied record, so the camera has to be pointed at it
    // to go on following the character now in this slot.
    const vaddr state = load(rdram, rb, cr::player_state);
    store(rdram, camera_of_view(rdram, b), camera_record::followed_state, state);
    if (state != 0) store(rdram, state, ps::aim_requested, 0);
    fn::attachments_swap_owner(rdram, ctx, b + 1, a + 1);
    // The field is cleared after destruction so that neither record keeps the address of a
    // destroyed object.
    for (const vaddr r : {rb, ra}) {
        if (const vaddr object = load(rdram, r, cr::owned_object)) {
            fn::object_destroy(rdram, ctx, into(object));
            store(rdram, r, cr::owned_object, 0);
        }
    }
    fn::char_visibility_reset(rdram, ctx, into(rb));
    for (uint32_t s = 0; s < character_data::searched_slots; s++) {
        const vaddr o = character_of_slot(s);
        if (s == a || s == b || !in_use(rdram, o)) continue;
        const uint8_t owner = load(rdram, o, cr::owner);
        // Characters owned by either slot follow their owner to its new slot. With a = 2 and b =
        // 0, owner 1 becomes 3 and owner 3 becomes 1; the else keeps a value just changed from
        // being changed back.
        if (owner == b + 1) store(rdram, o, cr::owner, a + 1);
        else if (owner == a + 1) store(rdram, o, cr::owner, b + 1);
    }
    // The link travelled with the record, so the linked character's back link has to name the new
    // slot: slot 0 is written as 100.
    if (const uint8_t link = load(rdram, rb, cr::link); link >= 100 && link - 100u < character_data::slot_count) {
        store(rdram, character_of_slot(link - 100), cr::link_back, b + 100);
    }
    fn::char_look_reset(rdram, ctx, into(rb));
}

// Reacts to the touches recorded by char_collide_chars, so it has to run before that function
// clears the mask for another character. Slots without player state or with a contact hook set are
// passed over.
RECOMP_FUNC void players_contact_react(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t own = slot_of_character(c);
    StackFrame frame(rdram, ctx, 0x20);
    // The player count is read again after every reaction.
    for (int32_t s = 0; s < read_s8(rdram, character_data::player_count) && s < 32; s++) {
        if (static_cast<uint32_t>(s) == own || (read_u32(rdram, touch_mask) & (1u << s)) == 0) continue;
        const vaddr player = character_of_slot(s);
        const vaddr state = load(rdram, player, cr::player_state);
        if (state == 0 || load(rdram, state, ps::contact_hook) != 0) continue;
        fn::func_15194FF4(rdram, ctx, ptr(c), ptr(player), 1u);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_zone_bounds, 0x15055E50, 0),
    GAME_FUNC(char_zone_checks, 0x15059444, 0),
    GAME_FUNC(offset_rotate_deg, 0x1505D34C, 0),
    GAME_FUNC(char_push_apart, 0x1505D408, 0),
    GAME_FUNC(char_ellipsoid_contact, 0x1505D5D0, 0),
    GAME_FUNC(char_collide_chars, 0x1505D6F0, 0),
    GAME_FUNC(char_follow_current, 0x150611E8, 0),
    GAME_FUNC(char_swap_identity, 0x15062800, 0),
    GAME_FUNC(players_contact_react, 0x15063168, 0),
};
} // namespace

extern const FunctionTable contact_functions = functions;

} // namespace game
