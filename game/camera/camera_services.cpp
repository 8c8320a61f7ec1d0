// Mode save slots, the small camera services other code steers a camera
// with, the camera timer bytes and the per-camera command ring.
#include <bit>
#include <cassert>
#include <cstdio>

#include "camera_kit.h"
#include "game/gfx/viewports.h"
#include "game/kit.h"
#include "game/camera/camera.h"
#include "game/attach_effects/water_effects.h"

namespace game {

using namespace camera_kit;

namespace {

constexpr uint32_t slot_count = 21;

// The seven values a save slot keeps: current value, and copy s at [s].
template <typename T>
struct Saved {
    RecordField<T> current;
    RecordField<T> copies;
};
template <typename T>
void save(uint8_t* rdram, vaddr c, Saved<T> v, uint32_t slot) {
    put(rdram, c, v.copies[slot], get(rdram, c, v.current));
}
template <typename T>
void restore(uint8_t* rdram, vaddr c, Saved<T> v, uint32_t slot) {
    put(rdram, c, v.current, get(rdram, c, v.copies[slot]));
}
// The one list of saved fields, used by both push and pop, so a field added here is saved and
// given back without touching either. The callback must be generic, since the fields differ in
// type.
template <typename F>
void each_saved(F&& f) {
    f(Saved<int16_t>{cam::mode, cam::saved_mode});
    f(Saved<uint32_t>{cam::mode_flags, cam::saved_mode_flags});
    f(Saved<uint32_t>{cam::behaviour_flags, cam::saved_behaviour_flags});
    f(Saved<uint32_t>{cam::target_kind, cam::saved_target_kind});
    f(Saved<int32_t>{cam::view_profile, cam::saved_view_profile});
    f(Saved<int16_t>{cam::distance_preset, cam::saved_distance_preset});
    f(Saved<int16_t>{cam::allowed_presets, cam::saved_allowed_presets});
}

// A slot number outside 0..20 names no slot: push and pop refuse it rather
// than write past the arrays.
bool slot_valid(uint32_t slot) { return slot < slot_count; }

// The rings lie one after another in the block whose address is read from command_rings, one per
// camera index.
vaddr ring_of(uint8_t* rdram, vaddr c) {
    return read_u32(rdram, command_rings) + get(rdram, c, cam::camera_index) * command_ring_size;
}

// Raises an angle by whole turns until it is 0 or more.
float raise_to_turn(float a) {
    // The loop adds 360 at a time: -450 becomes -90, then 270. Below -1.0e6 that would take
    // thousands of steps, and for a huge value adding 360 no longer changes the float, so the loop
    // would not end. Angles of 360 or more are returned as they are.
    if (a < -1.0e6f) return wrap_360(a);
    while (a < 0.0f) a += 360.0f;
    return a;
}

} // namespace

// Saves the camera's mode state in a free slot, then switches to the new flags, target kind and
// view profile. r2 tells the caller whether the slot was taken. Behaviour flags and distance
// presets are saved but not changed, so a caller may alter them after a successful push and have
// the pop undo it.
RECOMP_FUNC void camera_push_mode(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t new_flags = U32(ctx->r5), kind = U32(ctx->r6);
    const int32_t profile = S32(ctx->r7);
    const uint32_t slot = arg_word(rdram, ctx, 4);
    // A used slot is refused with nothing written. Callers can therefore push on every frame: the
    // first push keeps the original state, and later ones cannot save the pushed mode over it.
    if (!slot_valid(slot) || get(rdram, c, cam::save_slot_used[slot]) != 0) {
        ctx->r2 = 0;
        return;
    }
    // Must come before the writes below, or the slot would hold the new mode instead of the old
    // one.
    each_saved([&](auto v) { save(rdram, c, v, slot); });
    put(rdram, c, cam::mode_flags, new_flags);
    put(rdram, c, cam::target_kind, kind);
    put(rdram, c, cam::view_profile, profile);
    put(rdram, c, cam::save_slot_used[slot], 1);
    // Derives the mode number from the flag word just written, so it has to follow that write.
    fn::camera_mode_from_flags(rdram, ctx, into(c));
    ctx->r2 = 1;
}

// Gives back whatever the slot recorded when it was pushed. Slots are not a stack: with two pushed
// in turn, popping the first brings back the oldest state while the second stays in use. An unused
// slot returns 0 and changes nothing, so popping one just in case does no harm.
RECOMP_FUNC void camera_pop_mode(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t slot = U32(ctx->r5);
    if (!slot_valid(slot) || get(rdram, c, cam::save_slot_used[slot]) == 0) {
        ctx->r2 = 0;
        return;
    }
    each_saved([&](auto v) { restore(rdram, c, v, slot); });
    // Runs after the restore because the preset number it works from is one of the restored
    // values.
    fn::camera_apply_distance_preset(rdram, ctx, into(c));
    put(rdram, c, cam::save_slot_used[slot], 0);
    ctx->r2 = 1;
}

RECOMP_FUNC void camera_yaw_behind_target(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t entity = get(rdram, c, cam::entity_kind);
    float offset;
    // For shot kinds 10 and 14 the direction comes from the look point to the target, not from the
    // character's facing. The difference goes through guest stack memory because yaw_of_vec takes
    // an address.
    if (get(rdram, c, cam::shot_active) != 0 && (entity == 10 || entity == 14)) {
        StackFrame frame(rdram, ctx, 0x28);
        const Vec3 t = vec(rdram, c, cam::target_point), p = vec(rdram, c, cam::poi_point);
        write_vec3(rdram, frame.at(0x18), {t.x - p.x, t.y - p.y, t.z - p.z});
        offset = get(rdram, c, cam::yaw) - yaw_of_vec(rdram, ctx, frame.at(0x18));
    } else {
        // With a facing of 90 and a yaw of 300 this is 90 - 300 - 180 = -390, raised to 330.
        offset = raise_to_turn(load(rdram, followed(rdram, c), chr::facing) - get(rdram, c, cam::yaw) - 180.0f);
    }
    while (offset < -360.0f) offset += 360.0f;
    // The shot case is brought up only to -360 or more, so it may be stored negative, while the
    // facing case is already 0 or more.
    put(rdram, c, cam::behind_yaw_offset, offset);
}

RECOMP_FUNC void camera_surface_flags_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    uint32_t f = conditions(rdram, c);
    // Last frame's side of the surface, read before bit 0x1 is rewritten. The comparison with the
    // new value is what detects a crossing.
    const bool was_under = f & 0x1;
    // Without a player state the bits 0x40, 0x400, 0x8 and 0x80 keep their earlier values.
    if (const vaddr s = state_of(rdram, c); s != 0) {
        const vaddr ch = followed(rdram, c);
        // A pole counts by itself, a ladder only while ledge_state is 0.
        const bool hang = load(rdram, s, ps::pole) != 0 ||
                          (load(rdram, s, ps::ladder) != 0 && load(rdram, ch, chr::ledge_state) == 0);
        f = hang ? f | 0x40 : f & ~0x40u;
        if (load(rdram, ch, chr::floor_dist) == 0.0f) f &= ~0x400u;
        const bool wobble = load(rdram, s, ps::wobble_timer) != 0 && load(rdram, s, ps::wobble_variant) == 0;
        f = wobble ? f | 0x8 : f & ~0x8u;
        f = load(rdram, s, ps::movement_mode) == 2 ? f | 0x80 : f & ~0x80u;
    }
    // An eye exactly at surface height counts as under. The mode test compares the whole word, so
    // only a flag word of exactly 0x100 forces the eye to count as above.
    const bool under = get(rdram, c, cam::eye[1]) <= get(rdram, c, cam::surface_height) && flags(rdram, c) != 0x100;
    f = under ? f | 0x1 : f & ~0x1u;
    put(rdram, c, cam::condition_flags, f);

    const uint32_t i = get(rdram, c, cam::camera_index);
    const bool cutscene = (f & 0x4) || (flags(rdram, c) & 0x40000);
    vaddr effect;
    bool clear_phase = false, reapply_preset = false;
    // On a reset the hook follows from the side the eye is on now, so the jump of the eye is not
    // treated as a crossing.
    if (resetting(rdram, c)) {
        effect = under ? fn::camera_water_hook_dive.address : fn::camera_water_hook_surface_quiet.address;
        clear_phase = !under;
    } else if (under && !was_under) {
        effect = cutscene ? fn::camera_water_hook_dive.address : fn::camera_water_hook_dive_b.address;
    } else if (!under && was_under) {
        effect = cutscene ? fn::camera_water_hook_surface_quiet.address : fn::camera_water_hook_surface.address;
        clear_phase = cutscene;
        reapply_preset = !cutscene;
    } else {
        // No crossing: the steady hook for the current side runs on each such frame.
        effect = under ? fn::camera_water_hook_under.address : fn::camera_water_hook_above.address;
    }
    call_address(rdram, ctx, effect, i);
    // Both follow-ups wait until the hook has returned, so it still runs with the old sway phase
    // and preset.
    if (clear_phase) put(rdram, c, cam::sway_phase, 0.0f);
    if (reapply_preset) fn::camera_apply_distance_preset(rdram, ctx, into(c));
}

// Target and stiffness arrive as float bits in integer registers and damping as a further
// argument; r6 is not read. The radian copy of the yaw is refreshed after the spring step so the
// two stay in agreement.
RECOMP_FUNC void camera_turn_yaw_to(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float target = bits_float(ctx->r5), stiffness = bits_float(ctx->r7);
    const float damping = arg_float(rdram, ctx, 4);
    angle_spring(rdram, ctx, c + cam::yaw, target, c + cam::turn_yaw_velocity, stiffness, damping, dt(rdram, c));
    put(rdram, c, cam::yaw_radians, get(rdram, c, cam::yaw) * rodata(rdram, turn_to_radians));
}

RECOMP_FUNC void camera_stub(uint8_t*, recomp_context*) {}

// The second word is not read.
// contract: 2 words -> none; writes a0
RECOMP_FUNC void camera_aux_reset(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // With no fixed points the record is left untouched.
    if (read_s16(rdram, fixed_point_count) == 0) return;
    const vaddr aux = aux_records + get(rdram, c, cam::camera_index) * aux_record_size;
    write_u16(rdram, aux + 2, 0);
    write_f32(rdram, aux + 4, -1.0f);
    write_f32(rdram, aux + 8, rodata(rdram, aux_initial));
}

RECOMP_FUNC void camera_reset_modes(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Frees the slots without popping them: the saved modes are dropped, and the defaults written
    // below take their place.
    for (uint32_t s = 0; s < slot_count; s++) put(rdram, c, cam::save_slot_used[s], 0);
    put(rdram, c, cam::mode_flags, 1);
    put(rdram, c, cam::target_kind, 0);
    put(rdram, c, cam::view_profile, 1);
    put(rdram, c, cam::behaviour_flags, 0xE);
    put(rdram, c, cam::distance_preset, 3);
    fn::camera_apply_distance_preset(rdram, ctx, into(c));
    const uint32_t i = get(rdram, c, cam::camera_index);
    // Camera i goes back to the character and the pad of player i.
    const vaddr ch = character_of_slot(i);
    put(rdram, c, cam::followed, ch);
    put(rdram, c, cam::followed_index, i);
    put(rdram, c, cam::pad_player, i);
    put(rdram, c, cam::followed_state, load(rdram, ch, chr::player_state));
    // Targets and current values are both cleared, so no offset is left to ease out.
    for (auto f : {cam::height_offset_target, cam::side_offset_target, cam::height_offset, cam::side_offset}) {
        put(rdram, c, f, 0.0f);
    }
    put(rdram, c, cam::follow_fraction_target, 1.0f);
    if (const vaddr s = state_of(rdram, c); s != 0) store(rdram, s, ps::aim_look, 0);
    put(rdram, c, cam::aim_look_state, 0);
}

// Hands the camera to the character in slot n. The radian angles are refreshed first because the
// basis is rebuilt after them, and the pop of slot 1 ends a mode saved there, if there is one.
RECOMP_FUNC void camera_follow_character(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t n = U32(ctx->r5);
    const float k = rodata(rdram, follow_radians);
    put(rdram, c, cam::view_yaw_radians, get(rdram, c, cam::view_yaw) * k);
    put(rdram, c, cam::pitch_radians, get(rdram, c, cam::pitch) * k);
    fn::camera_update_basis(rdram, ctx, into(c));
    fn::camera_pop_mode(rdram, ctx, into(c), 1);
    // Cleared before the followed character changes below, so this acts on the state the camera
    // had until now.
    if (const vaddr s = state_of(rdram, c); s != 0) store(rdram, s, ps::aim_look, 0);
    put(rdram, c, cam::aim_look_state, 0);
    put(rdram, c, cam::follow_fraction, 0.0f);
    put(rdram, c, cam::followed, character_of_slot(n));
}

// The object must exist, as its floor height and position are read unchecked. The followed
// character and the player state may both be absent.
RECOMP_FUNC void camera_snap_to_object(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), obj = U32(ctx->r5);
    put(rdram, c, cam::base_height, load(rdram, obj, chr::floor_y));
    const Vec3 p = read_vec3(rdram, obj + chr::pos);
    set_vec(rdram, c, cam::eye, p);
    // Previous and current eye are made equal, so the jump does not show up as movement between
    // frames.
    set_vec(rdram, c, cam::eye_prev, p);
    if (const vaddr ch = followed(rdram, c); ch != 0) put(rdram, c, cam::yaw, load(rdram, ch, chr::facing) - 180.0f);
    if (const vaddr s = state_of(rdram, c); s != 0) store(rdram, s, ps::stored_yaw, rodata(rdram, snap_stored_yaw));
    put(rdram, c, cam::reset_count, 1);
}

// A flag word of 0 has no lowest bit: the mode number stays as it is.
RECOMP_FUNC void camera_mode_from_flags(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t f = flags(rdram, c);
    // The mode number is the index of the lowest set bit: 0x40 gives 6, and 0x2040 also gives 6.
    if (f != 0) put(rdram, c, cam::mode, std::countr_zero(f));
}

// Counts each of the four bytes down by one per call and holds it at 0, where a further
// subtraction would wrap to 255.
RECOMP_FUNC void camera_frame_timers_tick(uint8_t* rdram, recomp_context*) {
    for (uint32_t i = 0; i < 4; i++) {
        const uint8_t t = read_u8(rdram, camera_timers + i);
        if (t != 0) write_u8(rdram, camera_timers + i, t - 1);
    }
}

RECOMP_FUNC void camera_timer_raise(uint8_t* rdram, recomp_context* ctx) {
    const vaddr timer = camera_timers + get(rdram, U32(ctx->r4), cam::camera_index);
    const int32_t v = S32(ctx->r5);
    // Only lengthens a timer: one at 10 stays at 10 for a request of 5 and becomes 12 for 12. The
    // comparison is signed, so a negative request has no effect.
    if (static_cast<int32_t>(read_u8(rdram, timer)) < v) write_u8(rdram, timer, static_cast<uint8_t>(v));
}

// A full ring refuses the command: taking it would make the ring read as
// empty and lose the nineteen commands still unread.
RECOMP_FUNC void camera_queue_command(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t kind = U32(ctx->r5), argument = U32(ctx->r6);
    const vaddr ring = ring_of(rdram, c);
    const uint32_t w = read_u32(rdram, ring + ring_write);
    // One slot is left unused so that equal indices can mean empty. With twenty slots, a write
    // index of 19 goes on to 0.
    const uint32_t next = (w + 1) % command_ring_slots;
    if (next == read_u32(rdram, ring + ring_read)) {
        std::fprintf(stderr, "[game] camera %u: command ring full, kind %u (argument %08X) dropped\n",
                     get(rdram, c, cam::camera_index), kind, argument);
        return;
    }
    write_u32(rdram, ring + 8 * w, kind);
    write_u32(rdram, ring + 8 * w + 4, argument);
    // The index moves only once both words of the entry are in place.
    write_u32(rdram, ring + ring_write, next);
}

// Returns the address of the oldest entry inside the ring, not a copy. Its slot is free as soon as
// the read index moves, so the caller should use the entry before queueing enough commands to
// reach it again. Check camera_queue_empty first.
RECOMP_FUNC void camera_next_command(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ring = ring_of(rdram, U32(ctx->r4));
    const uint32_t r = read_u32(rdram, ring + ring_read);
    assert(r != read_u32(rdram, ring + ring_write) && "camera_next_command on an empty ring");
    ctx->r2 = static_cast<int32_t>(ring + 8 * (r % command_ring_slots));
    write_u32(rdram, ring + ring_read, (r + 1) % command_ring_slots);
}

// Equal indices are what make the ring empty; the old entries stay in memory but are no longer
// reachable.
RECOMP_FUNC void camera_queue_clear(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ring = ring_of(rdram, U32(ctx->r4));
    write_u32(rdram, ring + ring_read, 0);
    write_u32(rdram, ring + ring_write, 0);
}

RECOMP_FUNC void camera_queue_empty(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ring = ring_of(rdram, U32(ctx->r4));
    ctx->r2 = read_u32(rdram, ring + ring_read) == read_u32(rdram, ring + ring_write) ? 1 : 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_turn_yaw_to, 0x15121C00, 0),
    GAME_FUNC(camera_stub, 0x15121C64, 0),
    GAME_FUNC(camera_yaw_behind_target, 0x15123070, 0),
    GAME_FUNC(camera_surface_flags_update, 0x151236D0, 0),
    GAME_FUNC(camera_push_mode, 0x15123934, 0),
    GAME_FUNC(camera_pop_mode, 0x151239CC, 0),
    GAME_FUNC(camera_follow_character, 0x151254F4, 0),
    GAME_FUNC(camera_mode_from_flags, 0x15125394, 0),
    GAME_FUNC(camera_frame_timers_tick, 0x15125628, 0),
    GAME_FUNC(camera_timer_raise, 0x15125690, 0),
    GAME_FUNC(camera_reset_modes, 0x1512868C, 0),
    GAME_FUNC(camera_snap_to_object, 0x15128774, 0),
    GAME_FUNC(camera_aux_reset, 0x151298C0, 0),
    GAME_FUNC(camera_queue_command, 0x1512D560, 0),
    GAME_FUNC(camera_next_command, 0x1512D604, 0),
    GAME_FUNC(camera_queue_clear, 0x1512D66C, 0),
    GAME_FUNC(camera_queue_empty, 0x1512D6B0, 0),
};
} // namespace

// A const object at namespace scope is local to its file unless declared extern, and other files
// need this table.
extern const FunctionTable camera_service_functions = functions;

} // namespace game
