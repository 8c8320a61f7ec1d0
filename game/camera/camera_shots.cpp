// Shots from level entities. While a camera entity applies, game code
// queues it to the camera every frame and the command processor copies it
// into the shot block; the update applies it by kind (a rail along the room
// markers, a fixed point, a look at a character or a point, distance and
// height limits, the straight rail) and ends the shot on the first frame it
// did not arrive, giving back the modes it pushed. The shot's p3 also names
// a preset that pushes the mode into slot 7 and sets behaviour flags.
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

#include "camera_kit.h"
#include "game/kit.h"
#include "game/scripting/room_markers.h"
#include "game/camera/camera.h"
#include "game/characters/character_services.h"
#include "game/characters/placements.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/vectors.h"

namespace game {

using namespace camera_kit;

namespace {

// Each kind of push has its own slot, so several can be in force at once and be given back
// separately.
constexpr uint32_t aim_slot = 1, look_slot = 2, preset_slot = 7, rail_slot = 12, spare_slot = 13;
constexpr uint32_t mode_tether = 0x40, mode_aim = 0x100, mode_point_of_interest = 0x400, mode_limits = 0x2000,
                   mode_cutscene = 0x40000, mode_straight_rail = 0x800000;
constexpr uint32_t kind_ended = 13;

// The target point's x and z, each with the blended value a kind-1 shot
// keeps beside it.
constexpr std::pair<RecordField<float>, RecordField<float>> blended_axes[] = {
    {cam::target_point[0], cam::blended_target_x}, {cam::target_point[2], cam::blended_target_z}};

// A parameter word as the game turns it into a float: unsigned.
float as_float(uint32_t w) { return static_cast<float>(w); }

// push(f, s): the mode f into save slot s, keeping the view profile unless
// told otherwise; true when the slot was free.
bool push(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t mode, uint32_t slot, bool keep_profile = true) {
    // A profile of 0 replaces the current one when it is not kept. The target kind is pushed as 0
    // in either case.
    const int32_t profile = keep_profile ? get(rdram, c, cam::view_profile) : 0;
    return fn::camera_push_mode(rdram, ctx, into(c), mode, 0, profile, slot) != 0;
}
// Pushes the mode already in force. The flags stay the same, but the slot now holds the behaviour
// flags and presets, so the shot can change them and the pop will undo it.
bool push_current(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t slot) {
    return push(rdram, ctx, c, flags(rdram, c), slot);
}
// Pops in the order given, skipping unused slots. When several are in use, the last one listed
// decides the final state.
void pop(uint8_t* rdram, recomp_context* ctx, vaddr c, std::initializer_list<uint32_t> slots) {
    for (uint32_t s : slots) fn::camera_pop_mode(rdram, ctx, into(c), s);
}

// Bits are cleared before others are set, so a bit named in both ends up set.
void set_behaviour(uint8_t* rdram, vaddr c, uint32_t set, uint32_t clear = 0) {
    put(rdram, c, cam::behaviour_flags, (behaviour(rdram, c) & ~clear) | set);
}

// The shot as the command processor copied it from its entity.
struct Shot {
    uint32_t kind, p1, p2, p3;
    int16_t id;
    Vec3 point;

    // Read once per update, so the rest of the frame works from the same values even after the
    // camera's own fields have been rewritten.
    Shot(uint8_t* rdram, vaddr c)
        : kind(get(rdram, c, cam::entity_kind)), p1(get(rdram, c, cam::shot_p1)), p2(get(rdram, c, cam::shot_p2)),
          p3(get(rdram, c, cam::shot_p3)), id(get(rdram, c, cam::queued_entity)),
          point{static_cast<float>(get(rdram, c, cam::shot_point[0])), static_cast<float>(get(rdram, c, cam::shot_point[1])),
                static_cast<float>(get(rdram, c, cam::shot_point[2]))} {}
};

// The processor runs the entity's script command next frame and queues the
// shot again when the script allows it.
void request_requeue(uint8_t* rdram, vaddr c, const Shot& shot) {
    put(rdram, c, cam::pending_entity_repeat, 1);
    // The cast to 16 bits stops a negative id from filling the upper half of the word. An id of
    // 0x12 becomes 0x4012.
    put(rdram, c, cam::pending_entity_word, static_cast<uint32_t>(static_cast<uint16_t>(shot.id)) | 0x4000);
}

// The distance and height a shot asks for.
void take_distance(uint8_t* rdram, vaddr c, float distance, uint32_t height) {
    put(rdram, c, cam::follow_distance, distance);
    put(rdram, c, cam::default_height_setting, as_float(height));
    put(rdram, c, cam::shot_height, static_cast<int16_t>(height));
}

// The eye pushed out along the camera's yaw while it is nearer than the
// follow distance, by a factor that grows each frame up to a limit.
void push_eye_out(uint8_t* rdram, recomp_context* ctx, vaddr c, float gap, vaddr growth, vaddr limit) {
    // With a gap of 40 and a factor of 0.1 the eye moves out 4 units. The factor grows only after
    // it is used, so starting from 0 the first frame does not move the eye.
    const float k = gap * get(rdram, c, cam::shot_push_out), yaw = get(rdram, c, cam::yaw_radians);
    put(rdram, c, cam::eye[0], get(rdram, c, cam::eye[0]) + k * fn::fast_sinf(rdram, ctx, yaw));
    put(rdram, c, cam::eye[2], get(rdram, c, cam::eye[2]) + k * fn::fast_cosf(rdram, ctx, yaw));
    put(rdram, c, cam::shot_push_out, std::min(get(rdram, c, cam::shot_push_out) + rodata(rdram, growth), rodata(rdram, limit)));
}

vaddr marker_at(uint8_t* rdram, uint32_t index) {
    return read_u32(rdram, room_markers::table) + room_markers::record_size * index;
}
// Covers both the value for no marker and an index past the end of the table. It must pass before
// marker_at is used, which checks nothing.
bool marker_exists(uint8_t* rdram, uint32_t index) {
    return index != room_markers::none && static_cast<int32_t>(index) < read_s16(rdram, room_markers::count);
}
Vec3 marker_position(uint8_t* rdram, uint32_t index) {
    const vaddr m = marker_at(rdram, index);
    return {static_cast<float>(read_s16(rdram, m)), static_cast<float>(read_s16(rdram, m + 2)),
            static_cast<float>(read_s16(rdram, m + 4))};
}

// The rail point: the eye projected on each link of the marker nearest it,
// the nearest projection within reach. None for a marker without links (the
// eye then stays where it is).
bool rail_point(uint8_t* rdram, recomp_context* ctx, vaddr c, Vec3& rail) {
    const Vec3 eye = vec(rdram, c, cam::eye);
    const uint32_t m = U32(fn::marker_find_nearest(rdram, ctx, eye.x, eye.y, eye.z, 7, 0)) & 0xFF;
    if (!marker_exists(rdram, m)) return false;
    StackFrame frame(rdram, ctx, 0x48);
    // Six vectors of 12 bytes each, which exactly fill the 0x48 bytes of the frame. The vector
    // helpers take guest addresses, so the working values have to live there.
    const vaddr from = frame.at(0x00), to = frame.at(0x0C), eye_offset = frame.at(0x18), unit = frame.at(0x24);
    const vaddr along = frame.at(0x30), projected = frame.at(0x3C);
    write_vec3(rdram, from, marker_position(rdram, m));
    fn::vec3_delta(rdram, ctx, ptr(from), ptr(c + cam::eye), into(eye_offset));
    // Compared with squared distances below, so this reach is a squared length too.
    float best = rodata(rdram, shot_rail_reach);
    bool found = false;
    for (uint32_t k = 0; k < room_marker::link_slots; k++) {
        const uint32_t n = read_u8(rdram, marker_at(rdram, m) + room_marker::links + k);
        // An unused link is skipped and does not end the search, as later slots may still hold
        // one.
        if (!marker_exists(rdram, n)) continue;
        write_vec3(rdram, to, marker_position(rdram, n));
        fn::vec3_direction(rdram, ctx, ptr(from), ptr(to), into(unit));
        fn::fast_vec3_dot(rdram, ctx, ptr(unit), ptr(eye_offset));
        // The dot product is left in f0 and must be used before another call can overwrite it.
        // With the marker at x 0, its neighbour at x 100 and the eye at (30, 40, 0), it is 30, the
        // rail point is (30, 0, 0) and the squared distance 1600. The length is not limited to the
        // link, so a projection may fall before the marker or past its neighbour.
        fn::vec3_scale(rdram, ctx, ptr(unit), ctx->f0.fl, into(along));
        fn::vec3_add(rdram, ctx, ptr(from), ptr(along), into(projected));
        const Vec3 q = read_vec3(rdram, projected);
        const float dx = eye.x - q.x, dy = eye.y - q.y, dz = eye.z - q.z, d2 = dx * dx + dy * dy + dz * dz;
        // The output is written only when a nearer point is found, so the caller must look at the
        // result before using it.
        if (d2 < best) {
            best = d2;
            rail = q;
            found = true;
        }
    }
    return found;
}

void spring_eye_axis(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t axis, float target) {
    // The spring values lie in pairs with the velocity second: axis 0 uses entry 1, axis 1 entry 3
    // and axis 2 entry 5.
    const vaddr velocity = c + cam::shot_eye_springs[2 * axis + 1];
    // On a reset the eye goes straight to the target with no velocity, so it does not swing in
    // from its old place.
    if (resetting(rdram, c)) {
        put(rdram, c, cam::eye[axis], target);
        write_f32(rdram, velocity, 0.0f);
        return;
    }
    spring(rdram, ctx, c + cam::eye[axis], target, velocity, get(rdram, c, cam::shot_stiffness),
           get(rdram, c, cam::shot_damping), dt(rdram, c));
}

void rail_shot(uint8_t* rdram, recomp_context* ctx, vaddr c, const Shot& shot) {
    Vec3 rail{};
    const bool on_rail = rail_point(rdram, ctx, c, rail);
    if (flags(rdram, c) & mode_aim) return;
    // True only on the shot's first frame, since the slot stays in use afterwards. The behaviour
    // changes inside are made after the save, so the pop takes them back.
    if (push_current(rdram, ctx, c, rail_slot)) {
        put(rdram, c, cam::shot_active, 1);
        set_behaviour(rdram, c, 0, 0x2 | 0x4 | 0x80000000);
        put(rdram, c, cam::shot_flags, static_cast<uint16_t>(shot.p3));
        put(rdram, c, cam::shot_follow_distance, as_float(shot.p1));
        put(rdram, c, cam::shot_floor_tolerance, as_float(shot.p2));
        const uint32_t f = get(rdram, c, cam::shot_flags);
        // Translates shot flags into behaviour bits: 0x1 gives 0x4, 0x2 gives 0x2, and any of the
        // low three adds 0x20000. A p3 of 3 sets 0x20006.
        set_behaviour(rdram, c, ((f & 0x1) ? 0x4u : 0u) | ((f & 0x2) ? 0x2u : 0u) | ((f & 0x7) ? 0x20000u : 0u));
        put(rdram, c, cam::rail_shot_active, 1);
    }
    // Read from the camera, not from the shot, so the flags stay those of the frame on which the
    // shot began.
    const uint32_t f = get(rdram, c, cam::shot_flags);
    (f & 0x20) ? set_behaviour(rdram, c, 0x8) : set_behaviour(rdram, c, 0, 0x8);
    float factor = 1.0f;
    // Holding one of the buttons under mask 0x0007 softens the springs to a quarter, giving
    // targets of 0.375 and 0.625. This takes precedence over the speed-based factor below.
    if ((f & 0x2) && (held_buttons(rdram, c) & 0x0007)) {
        factor = 0.25f;
        set_behaviour(rdram, c, 0x8);
    } else if (f & 0x40) {
        // A faster character gets stiffer springs so the eye keeps up: factor 4 gives targets of 6
        // and 10, and factor 7 gives 10.5 and 17.5.
        factor = load(rdram, followed(rdram, c), chr::speed) > 30.0f ? 7.0f : 4.0f;
        set_behaviour(rdram, c, 0x20000);
    }
    put(rdram, c, cam::shot_stiffness_target, 1.5f * factor);
    put(rdram, c, cam::shot_damping_target, 2.5f * factor);
    // Stiffness and damping are themselves sprung towards their targets, so a change of factor
    // does not jerk the eye. On a reset they take the targets at once.
    if (resetting(rdram, c)) {
        put(rdram, c, cam::shot_stiffness_velocity, 0.0f);
        put(rdram, c, cam::shot_damping_velocity, 0.0f);
        put(rdram, c, cam::shot_stiffness, get(rdram, c, cam::shot_stiffness_target));
        put(rdram, c, cam::shot_damping, get(rdram, c, cam::shot_damping_target));
    } else {
        spring(rdram, ctx, c + cam::shot_stiffness, get(rdram, c, cam::shot_stiffness_target),
               c + cam::shot_stiffness_velocity, 1.5f, 2.0f, dt(rdram, c));
        spring(rdram, ctx, c + cam::shot_damping, get(rdram, c, cam::shot_damping_target),
               c + cam::shot_damping_velocity, 1.5f, 2.0f, dt(rdram, c));
    }
    // Flag 0x10 keeps the eye's x and z off the rail, and flag 0x8 keeps its height off it.
    // Without a rail point no axis moves here.
    if (on_rail) {
        if (!(f & 0x10)) {
            spring_eye_axis(rdram, ctx, c, 0, rail.x);
            spring_eye_axis(rdram, ctx, c, 2, rail.z);
        }
        if (!(f & 0x8)) spring_eye_axis(rdram, ctx, c, 1, rail.y);
    }
    // Must follow the eye's move, so that the angles belong to its new position.
    fn::camera_angles_update(rdram, ctx, into(c));
    // Written again on each frame, so the distance and height follow the shot's parameters and not
    // just those of the first frame.
    put(rdram, c, cam::shot_follow_distance, as_float(shot.p1));
    put(rdram, c, cam::shot_floor_tolerance, as_float(shot.p2));
    put(rdram, c, cam::follow_distance, get(rdram, c, cam::shot_follow_distance));
    put(rdram, c, cam::height_setting, get(rdram, c, cam::shot_floor_tolerance));
    if (f & 0x4) request_requeue(rdram, c, shot);
}

vaddr fixed_point(uint8_t* rdram, uint32_t index) {
    return read_u32(rdram, fixed_camera_points) + fixed_point_size * index;
}

void fixed_point_shot(uint8_t* rdram, recomp_context* ctx, vaddr c, const Shot& shot) {
    // Pushes profile 0. On the first frame the anchor starts at the eye's present position, while
    // the point to reach goes into tether_anchor_source further down.
    if (push(rdram, ctx, c, mode_tether, rail_slot, false)) {
        set_behaviour(rdram, c, 0x200, 0xE);
        set_vec(rdram, c, cam::tether_anchor, vec(rdram, c, cam::eye));
    }
    const bool snaps = shot.p3 == 5 || shot.p3 == 17;
    // The camera has already snapped to this point, so repeating it would reset the camera on each
    // frame. Only the marks that keep the shot active are renewed. An index of -1, written when a
    // shot ends, lets the same point snap again later.
    if (snaps && static_cast<int32_t>(shot.p1) == get(rdram, c, cam::fixed_point_index)) {
        put(rdram, c, cam::fixed_point_p3, static_cast<int16_t>(shot.p3));
        put(rdram, c, cam::shot_active, 1);
        return;
    }
    const vaddr record = fixed_point(rdram, shot.p1);
    put(rdram, c, cam::fixed_point_index, static_cast<int16_t>(shot.p1));
    write_u32(rdram, fixed_point_in_use, record);
    put(rdram, c, cam::tether_length, as_float(shot.p2));
    const Vec3 at{static_cast<float>(read_s16(rdram, record)), static_cast<float>(read_s16(rdram, record + 2)),
                  static_cast<float>(read_s16(rdram, record + 4))};
    set_vec(rdram, c, cam::tether_anchor_source, at);
    if (snaps) {
        // Condition bit 0x4 makes camera_surface_flags_update choose its cutscene hooks if this
        // jump crosses the surface.
        put(rdram, c, cam::condition_flags, conditions(rdram, c) | 0x4);
        set_vec(rdram, c, cam::eye, at);
        set_vec(rdram, c, cam::tether_anchor, at);
        fn::camera_snap_to_object(rdram, ctx, into(c), ptr(followed(rdram, c)));
        put(rdram, c, cam::reset_count, 1);
    }
    put(rdram, c, cam::fixed_point_p3, static_cast<int16_t>(shot.p3));
    put(rdram, c, cam::shot_active, 1);
}

// The look point of shots 3, 10 and 14 and the mode that turns to it.
void begin_look(uint8_t* rdram, vaddr c) {
    put(rdram, c, cam::look_shot_word, 0);
    // Holds the address of the camera's own poi_point, so later writes to that point take effect
    // without setting this again.
    put(rdram, c, cam::poi, c + cam::poi_point);
    put(rdram, c, cam::look_shot_value, 0.0f);
    put(rdram, c, cam::poi_yaw_offset, 0.0f);
}

void look_at_character_shot(uint8_t* rdram, recomp_context* ctx, vaddr c, const Shot& shot) {
    const gpr index = fn::room_placement_index(rdram, ctx, shot.p1 & 0xFF);
    const vaddr ch = U32(fn::char_by_placement_index(rdram, ctx, U32(index)));
    // A character that is not found leaves the camera as it is. The shot still counts as applied,
    // so the frame does not go on to end it.
    if (ch == 0) return;
    const Vec3 at = read_vec3(rdram, ch + chr::pos);
    if (push(rdram, ctx, c, mode_point_of_interest, look_slot)) {
        // Kind 14 swaps the roles: the camera follows the shot's character and, further down,
        // looks at its own player's character.
        if (shot.kind == 14) fn::camera_follow_character(rdram, ctx, into(c), slot_of_character(ch));
        set_behaviour(rdram, c, 0, 0x8);
        begin_look(rdram, c);
        put(rdram, c, cam::shot_active, 1);
        const float d = horizontal(vec(rdram, c, cam::eye), at), yaw = get(rdram, c, cam::yaw);
        const Vec3 t = vec(rdram, c, cam::target_point);
        // Starts the look point on the far side of the target, along the current yaw and as far
        // off as the character is from the eye. The view thus begins near its present direction
        // and turns from there.
        set_vec(rdram, c, cam::poi_point,
                {t.x - sin_of(rdram, ctx, yaw * rodata(rdram, shot_look_radians_x)) * d, t.y,
                 t.z - cos_of(rdram, ctx, yaw * rodata(rdram, shot_look_radians_z)) * d});
        put(rdram, c, cam::swing_yaw, yaw);
    }
    if (shot.kind == 14) {
        set_vec(rdram, c, cam::poi_point, read_vec3(rdram, character_of_slot(get(rdram, c, cam::camera_index)) + chr::pos));
    } else if (resetting(rdram, c)) {
        set_vec(rdram, c, cam::poi_point, at);
    } else {
        const Vec3 p = vec(rdram, c, cam::poi_point);
        const float k = rodata(rdram, shot_look_ease);
        // Covers the same fraction of the remaining distance each frame: at a fraction of 0.1, a
        // gap of 100 becomes 90, then 81.
        set_vec(rdram, c, cam::poi_point, {p.x + (at.x - p.x) * k, p.y + (at.y - p.y) * k, p.z + (at.z - p.z) * k});
    }
    if (shot.p3 != 0) {
        put(rdram, c, cam::follow_distance, as_float(shot.p2));
        // The height asked for is measured from the look point, but the setting is relative to the
        // target. With p3 at 50, the target at height 120 and the look point at 100, the setting
        // is 30.
        put(rdram, c, cam::default_height_setting,
            as_float(shot.p3) - (get(rdram, c, cam::target_point[1]) - get(rdram, c, cam::poi_point[1])));
        put(rdram, c, cam::shot_height, static_cast<int16_t>(shot.p3));
    }
}

void look_at_point_shot(uint8_t* rdram, recomp_context* ctx, vaddr c, const Shot& shot) {
    if (push(rdram, ctx, c, mode_point_of_interest, look_slot)) {
        begin_look(rdram, c);
        set_behaviour(rdram, c, 0x8);
        // The height is taken on the first frame only, while the point and the distance are
        // renewed on each frame below.
        take_distance(rdram, c, as_float(shot.p1), shot.p2);
        put(rdram, c, cam::shot_active, 1);
    }
    set_vec(rdram, c, cam::poi_point, shot.point);
    put(rdram, c, cam::follow_distance, as_float(shot.p1));
}

void straight_rail_shot(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    // A used slot means the rail is already set up, so the setup runs once per shot.
    if (!push(rdram, ctx, c, mode_straight_rail, look_slot)) return;
    // The push saved the old profile, so this change lasts only until the slot is popped.
    put(rdram, c, cam::view_profile, 0);
    set_behaviour(rdram, c, 0x200, 0x8);
    fn::camera_rail_setup(rdram, ctx, into(c));
}

void minimum_distance_shot(uint8_t* rdram, recomp_context* ctx, vaddr c, const Shot& shot) {
    if (push(rdram, ctx, c, mode_limits, look_slot)) take_distance(rdram, c, as_float(shot.p1), shot.p2);
    put(rdram, c, cam::shot_active, 1);
    fn::camera_height_update(rdram, ctx, into(c));
    const float distance = horizontal(vec(rdram, c, cam::eye), vec(rdram, c, cam::target_point));
    put(rdram, c, cam::distance, distance);
    // Acts only when the eye is too near; one farther away than the wanted distance is not pulled
    // in.
    if (const float wanted = get(rdram, c, cam::follow_distance); distance < wanted) {
        push_eye_out(rdram, ctx, c, wanted - distance, shot_push_out_growth, shot_push_out_max);
    }
    fn::camera_auto_offsets_update(rdram, ctx, into(c), nullptr, nullptr);
}

// Kinds 0 and 1: a distance around the entity's point; kind 1 also keeps
// the eye out of that ring and draws the target towards the point.
void ring_shot(uint8_t* rdram, recomp_context* ctx, vaddr c, const Shot& shot) {
    // Measured from the entity's point and not from the target, before anything below moves the
    // eye.
    const float from_point = horizontal(vec(rdram, c, cam::eye), shot.point);
    // Kind 1 tries the push only while no shot is active. Kind 0 tries on each frame and relies on
    // the used slot to refuse it, so the requeue request is made once per successful push.
    if ((get(rdram, c, cam::shot_active) == 0 || shot.kind == 0) && push_current(rdram, ctx, c, look_slot)) {
        put(rdram, c, cam::shot_active, 1);
        take_distance(rdram, c, as_float(shot.p1), shot.p2);
        set_behaviour(rdram, c, 0, 0x4);
        if (shot.kind == 0) request_requeue(rdram, c, shot);
    }
    take_distance(rdram, c, as_float(shot.p1), shot.p2);
    put(rdram, c, cam::height_setting, as_float(shot.p2));
    if (shot.kind != 1) return;
    if (const float wanted = get(rdram, c, cam::follow_distance); from_point < wanted) {
        push_eye_out(rdram, ctx, c, wanted - from_point, shot_ring_push_out_growth, shot_ring_push_out_max);
    }
    const float k = rodata(rdram, shot_ring_target_ease);
    const float bx = get(rdram, c, cam::blended_target_x), bz = get(rdram, c, cam::blended_target_z);
    // Two steps of easing: the blended value creeps towards the entity's point, then the target
    // moves halfway to the blended value. A target at 0 with a blended value of 10 goes to 5.
    put(rdram, c, cam::blended_target_x, bx + (shot.point.x - bx) * k);
    put(rdram, c, cam::blended_target_z, bz + (shot.point.z - bz) * k);
    for (auto [target, blended] : blended_axes) {
        const float t = get(rdram, c, target);
        put(rdram, c, target, t + (get(rdram, c, blended) - t) * 0.5f);
    }
    // The target has just moved, so the heights are worked out after it.
    fn::camera_height_update(rdram, ctx, into(c));
    fn::camera_lookat_height_update(rdram, ctx, into(c), nullptr);
    // Kept at 0 while the shot lasts, so the return to the real target starts slowly once it ends.
    put(rdram, c, cam::shot_blend, 0.0f);
}

// Applies the shot; false for kinds that do nothing, which then run the
// frame as one without a shot.
bool apply(uint8_t* rdram, recomp_context* ctx, vaddr c, const Shot& shot) {
    switch (shot.kind) {
    case 0:
    case 1: ring_shot(rdram, ctx, c, shot); return true;
    case 2: minimum_distance_shot(rdram, ctx, c, shot); return true;
    case 3: look_at_point_shot(rdram, ctx, c, shot); return true;
    case 4:
        put(rdram, c, cam::fixed_point_index, -1);
        put(rdram, c, cam::shot_active, 1);
        // Writes the present presets into slot 7's copies, so popping that slot after this shot
        // keeps them and does not bring back older ones.
        put(rdram, c, cam::saved_distance_preset[preset_slot], get(rdram, c, cam::distance_preset));
        put(rdram, c, cam::saved_allowed_presets[preset_slot], get(rdram, c, cam::allowed_presets));
        return true;
    case 5: fixed_point_shot(rdram, ctx, c, shot); return true;
    case 7: rail_shot(rdram, ctx, c, shot); return true;
    case 10:
    case 14: look_at_character_shot(rdram, ctx, c, shot); return true;
    case 11:
        // Sets limits only and pushes no mode. They hold until the first frame without an applied
        // shot, which clears them.
        put(rdram, c, cam::height_min, as_float(shot.p1));
        put(rdram, c, cam::height_max, as_float(shot.p2));
        put(rdram, c, cam::distance_cap, as_float(shot.p3));
        return true;
    case 13: push_current(rdram, ctx, c, look_slot); return true;
    case 15: straight_rail_shot(rdram, ctx, c); return true;
    default: return false;
    }
}

// The target eases back from where a kind-1 shot drew it.
void blend_target_back(uint8_t* rdram, vaddr c) {
    // The factor climbs from 0 to 1 over the frames. With the target at 100, a blended value of 60
    // and a factor of 0.25, both become 70. At a factor of 1 the blended value equals the target,
    // which is then left where it was.
    float factor = get(rdram, c, cam::shot_blend);
    for (auto [target, blended] : blended_axes) {
        const float t = get(rdram, c, target);
        float b = get(rdram, c, blended);
        if (resetting(rdram, c)) {
            b = t;
            factor = 1.0f;
        } else {
            b += (t - b) * factor;
        }
        put(rdram, c, blended, b);
        put(rdram, c, target, b);
    }
    factor = std::min(factor + rodata(rdram, shot_blend_growth), 1.0f);
    put(rdram, c, cam::shot_blend, factor);
    // While this is set the update accepts no new shot, so the return from a kind-1 shot finishes
    // first.
    put(rdram, c, cam::shot_blending, factor < 1.0f && get(rdram, c, cam::shot_kind) == 1 ? 1 : 0);
}

void end_shot(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    put(rdram, c, cam::fixed_point_index, -1);
    put(rdram, c, cam::poi, 0);
    put(rdram, c, cam::shot_active, 0);
    put(rdram, c, cam::shot_height, 0);
    put(rdram, c, cam::entity_kind, kind_ended);
    for (uint32_t i = 0; i < 6; i++) put(rdram, c, cam::shot_eye_springs[i], 0.0f);
    for (auto f : {cam::shot_stiffness, cam::shot_damping, cam::shot_stiffness_target, cam::shot_damping_target,
                   cam::shot_stiffness_velocity, cam::shot_damping_velocity, cam::shot_follow_distance,
                   cam::shot_floor_tolerance}) {
        put(rdram, c, f, 0.0f);
    }
    put(rdram, c, cam::shot_flags, 0);
    put(rdram, c, cam::rail_shot_active, 0);
    put(rdram, c, cam::exclusion_request, 0);
    // Taken from the present yaw, so swinging goes on from where the shot left the camera.
    put(rdram, c, cam::swing_yaw, get(rdram, c, cam::yaw));
    // Slot 7 comes last on purpose: the update pushes the preset before the shot's own mode, so
    // slot 7 holds the older state, and the last pop decides what remains.
    pop(rdram, ctx, c, {aim_slot, rail_slot, spare_slot, look_slot, preset_slot});
}

// A frame on which no shot was applied.
void without_shot(uint8_t* rdram, recomp_context* ctx, vaddr c, bool pending) {
    put(rdram, c, cam::height_min, 0.0f);
    put(rdram, c, cam::height_max, 0.0f);
    put(rdram, c, cam::distance_cap, 0.0f);
    // A blocked shot stays blocked for as long as it keeps arriving. It is released here once it
    // stops, or in the update when another id comes.
    if (!pending) put(rdram, c, cam::shot_blocked, 0);
    const bool active = get(rdram, c, cam::shot_active) != 0;
    // The kind recorded when a shot was last applied; the queued entity may already be a different
    // one.
    const int16_t in_effect = get(rdram, c, cam::shot_kind);
    if (active && in_effect == 1) {
        for (auto [target, blended] : blended_axes) {
            const float t = get(rdram, c, target);
            // Uses the same halfway rule as the ring shot, so the return starts from where the
            // target was drawn. A target at 100 and a blended value of 60 give 80.
            put(rdram, c, blended, t + (get(rdram, c, blended) - t) * 0.5f);
        }
        put(rdram, c, cam::shot_push_out, 0.0f);
    }
    // Compares the whole word, so it applies only while the tether of a fixed-point shot is the
    // sole mode flag.
    if (flags(rdram, c) == mode_tether) {
        put(rdram, c, cam::fixed_point_index, -1);
        pop(rdram, ctx, c, {rail_slot});
    }
    if (active && in_effect == 0) {
        // Kind 0 does not draw the target, so the blended values are set equal to it and the blend
        // below has no effect.
        put(rdram, c, cam::blended_target_x, get(rdram, c, cam::target_point[0]));
        put(rdram, c, cam::blended_target_z, get(rdram, c, cam::target_point[2]));
    } else if (active && in_effect == 14) {
        put(rdram, c, cam::follow_fraction, rodata(rdram, shot_end_follow_fraction));
        // A kind-14 shot had the camera follow another character; this gives it back its own
        // player's.
        fn::camera_follow_character(rdram, ctx, into(c), get(rdram, c, cam::camera_index));
    }
    // Runs on each frame without a shot, not just the last frame of one, because the return takes
    // several frames.
    blend_target_back(rdram, c);
    if (active) end_shot(rdram, ctx, c);
}

// A shot preset: the mode pushed into slot 7 (the current one unless named)
// with the view profile kept or 0, the behaviour bits set and cleared, and
// a height offset target where one is given.
struct ShotPreset {
    uint8_t number;
    uint32_t mode;  // 0: the current mode
    bool profile_zero;
    uint32_t set, clear;
    // Empty leaves the target alone, which differs from 0: number 21 writes 0 and number 22 writes
    // -30. The offset is not among the values a save slot keeps, so popping slot 7 does not undo
    // it.
    std::optional<float> height_offset;
};
constexpr std::nullopt_t keep = std::nullopt;
// A number without an entry changes nothing. That includes 5 and 17, which the fixed-point shot
// reads from the same word as its snapping variants.
constexpr ShotPreset shot_presets[] = {
    {1, 0, true, 0, 0, keep},          {2, 0, false, 0, 0x8, keep},       {3, 0, false, 0x10000000, 0, keep},
    {8, 0, false, 0x80, 0, keep},      {9, 0, false, 0x80, 0x8, keep},    {11, 0, false, 0x4000, 0, keep},
    {12, 0, false, 0x8000, 0, keep},   {13, 0, false, 0x20000, 0, keep},  {14, 0x2, false, 0, 0, keep},
    {16, 0x8, false, 0, 0, keep},      {18, 0, false, 0x100000, 0, keep}, {19, 0, false, 0x400000, 0, keep},
    {21, 0, false, 0, 0, 0.0f},        {22, 0, false, 0x800, 0, -30.0f},  {23, 0, false, 0x1000000, 0, keep},
    {24, 0, false, 0x80000000, 0, keep}, {25, 0, false, 0x40, 0, keep},   {26, 0, false, 0x10, 0, keep},
    {27, 0, false, 0x20, 0, keep},     {28, 0, false, 0x10, 0x8, keep},   {29, 0, false, 0x1000010, 0x8, keep},
};

} // namespace

RECOMP_FUNC void camera_shot_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // While aiming, the shot state is left exactly as it is, so a shot is neither applied nor
    // ended.
    if ((flags(rdram, c) & mode_aim) || get(rdram, c, cam::aim_look_state) != 0) return;
    pop(rdram, ctx, c, {spare_slot});
    if (flags(rdram, c) & mode_cutscene) return;
    const Shot shot(rdram, c);
    // A different shot has arrived, so the modes of the previous one are given back first.
    // Otherwise the slots would still be in use and the new shot's pushes would be refused.
    if (shot.id != get(rdram, c, cam::shot_id)) {
        put(rdram, c, cam::rail_shot_active, 0);
        put(rdram, c, cam::shot_blocked, 0);
        put(rdram, c, cam::shot_id, shot.id);
        pop(rdram, ctx, c, {rail_slot, spare_slot, look_slot, preset_slot});
    }
    // A death phase blocks shots, except kind 4 and a rail shot already running.
    if (shot.kind != 4 && state_u8(rdram, c, ps::death_phase) != 0 && get(rdram, c, cam::rail_shot_active) == 0) {
        put(rdram, c, cam::shot_blocked, 1);
    }
    if (get(rdram, c, cam::shot_blocked) != 0) pop(rdram, ctx, c, {rail_slot});
    const bool pending = get(rdram, c, cam::shot_pending) != 0;
    // An arriving shot is applied only when it is not blocked and no return from a kind-1 shot is
    // under way. Otherwise the frame is treated as one without a shot.
    if (pending && get(rdram, c, cam::shot_blocked) == 0 && get(rdram, c, cam::shot_blending) == 0) {
        put(rdram, c, cam::shot_kind, static_cast<int16_t>(shot.kind));
        // The preset goes first, so slot 7 saves the state from before the shot's own push. Kind
        // 10 is left out because it reads p3 as a height.
        if (shot.kind != 10) fn::func_1512FE00(rdram, ctx, into(c), shot.p3);
        if (apply(rdram, ctx, c, shot)) return;
    }
    without_shot(rdram, ctx, c, pending);
}

RECOMP_FUNC void func_1512FE00(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t number = U32(ctx->r5);
    // Number 30 pushes no mode; it places the camera at the followed character and is done.
    if (number == 30) {
        fn::camera_snap_to_object(rdram, ctx, into(c), ptr(followed(rdram, c)));
        return;
    }
    for (const ShotPreset& p : shot_presets) {
        if (p.number != number) continue;
        const uint32_t mode = p.mode != 0 ? p.mode : flags(rdram, c);
        // After the first frame slot 7 is in use and this push is refused, but the behaviour bits
        // below are still applied on each frame. They are changed after the push, so the slot
        // keeps the bits from before the preset.
        fn::camera_push_mode(rdram, ctx, into(c), mode, 0, p.profile_zero ? 0 : get(rdram, c, cam::view_profile),
                             preset_slot);
        set_behaviour(rdram, c, p.set, p.clear);
        if (p.height_offset) put(rdram, c, cam::height_offset_target, *p.height_offset);
        return;
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_shot_update, 0x1512E8E0, 0),
    GAME_FUNC(func_1512FE00, 0x1512FE00, 0),
};
} // namespace

extern const FunctionTable camera_entity_shot_functions = functions;

} // namespace game
