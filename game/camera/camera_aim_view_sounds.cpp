// The aim view's mechanical sounds, as callbacks of positional sound slots
// (a motor while the zoom moves, a click when it settles; a turning sound
// while the aim keeps moving), and the aim view of a character without a
// camera, which keeps the aim in its PlayerState for the shooting code.
#include <algorithm>

#include "camera_kit.h"
#include "game/kit.h"
#include "game/audio/sound_channels.h"
#include "game/characters/character_services.h"
#include "game/fire_effects/camera_overlay_broadcasts.h"

namespace game {

using namespace camera_kit;

namespace {

// The positional sound slot, the fields the callbacks use.
namespace slot {
inline constexpr uint32_t position = 0x02;  // three s16
inline constexpr uint32_t flags = 0x10;     // bit 7: new
inline constexpr uint32_t record = 0x18;    // the camera
// Packed per callback. The zoom sound keeps its table row in bit 31 and the last zoom in the low
// 24 bits; the turning sound keeps a tick count in the top byte and the last aim value in the low
// 24 bits.
inline constexpr uint32_t user = 0x1C;
inline constexpr uint32_t handle = 0x24;    // u16, 0 none
inline constexpr uint32_t is_new = 0x80;
} // namespace slot

constexpr uint16_t turn_sound_started = 0x622, turning = 0x61C, turn_stopped = 0x61D;
// Value of aim_requested while the view runs. char_aim_view_step writes it on entry, and follow()
// ends a sound as soon as it reads anything else.
constexpr uint8_t view_active = 2;

// One callback's arguments. id is the address of the u16 sound id, so set_sound changes the
// caller's variable and not a copy.
struct SoundCall {
    uint8_t* rdram;
    recomp_context* ctx;
    vaddr s, camera, id;

    uint16_t sound() const { return read_u16(rdram, id); }
    void set_sound(uint16_t v) const { write_u16(rdram, id, v); }
    uint32_t user() const { return read_u32(rdram, s + slot::user); }
    void set_user(uint32_t v) const { write_u32(rdram, s + slot::user, v); }
    void clear_new() const { write_u32(rdram, s + slot::flags, read_u32(rdram, s + slot::flags) & ~slot::is_new); }
    // Stops the channel sound the slot started, if any.
    void stop_channel() const {
        // Handle 0 means nothing is playing. Zeroing it after the stop makes a repeated call
        // harmless and keeps a finished handle from being stopped twice.
        const uint16_t h = read_u16(rdram, s + slot::handle);
        if (h != 0) fn::sound_stop(rdram, ctx, h);
        write_u16(rdram, s + slot::handle, 0);
    }
    // Keeps the slot at the character; false once the aim view has ended.
    bool follow() const {
        // The position is written before the state is tested, so the slot is moved even on the
        // call that reports the end.
        const Vec3 p = read_vec3(rdram, followed(rdram, camera) + chr::pos);
        write_u16(rdram, s + slot::position, static_cast<uint16_t>(trunc_w_s(p.x)));
        write_u16(rdram, s + slot::position + 2, static_cast<uint16_t>(trunc_w_s(p.y)));
        write_u16(rdram, s + slot::position + 4, static_cast<uint16_t>(trunc_w_s(p.z)));
        return state_u8(rdram, camera, ps::aim_requested) == view_active;
    }
};

SoundCall sound_call(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    return {rdram, ctx, s, read_u32(rdram, s + slot::record), arg_word(rdram, ctx, 6)};
}

} // namespace

RECOMP_FUNC void aim_view_zoom_sound(uint8_t* rdram, recomp_context* ctx) {
    const SoundCall slot_call = sound_call(rdram, ctx);
    // Rows are 6 bytes, three u16 ids each: motor, stop, start. Row 1 therefore begins at byte 6.
    const uint32_t row = slot_call.user() >> 31, stored = slot_call.user() & 0xFFFFFF;
    const vaddr t = zoom_sound_table + 6 * row;
    const uint16_t motor = read_u16(rdram, t), stop = read_u16(rdram, t + 2), start = read_u16(rdram, t + 4);
    // The start sound is a one-shot: once its id is seen here it becomes 0, so it is not asked for
    // again.
    if (slot_call.sound() == start) slot_call.set_sound(0);
    if (!slot_call.follow()) {
        ctx->r2 = 1;
        return;
    }
    // Comparing a scaled whole number hides changes smaller than one unit. The result has to fit
    // in 24 bits, because that is all that is read back as stored.
    const uint32_t zoom = float_to_unsigned(get(rdram, slot_call.camera, cam::view_angle_a_target) *
                                            rodata(rdram, zoom_sound_scale));
    const bool changed = zoom != stored;
    if (changed) {
        slot_call.set_user((row << 31) | zoom);
        // The channel is switched when the motor begins; while the zoom keeps moving the id
        // already matches and the motor runs on without a restart.
        if (slot_call.sound() != motor) {
            slot_call.stop_channel();
            slot_call.set_sound(motor);
        }
    } else if (slot_call.sound() == motor) {
        // Zoom equals the previous call's value while the motor id is still set, so it has just
        // settled. Changing the id to stop keeps the click from repeating on the next call.
        slot_call.stop_channel();
        slot_call.set_sound(stop);
        fn::sound_play(rdram, ctx, stop, 0x4E20, 0x40, 0, 0);
    } else if (read_u32(rdram, slot_call.s + slot::flags) & slot::is_new) {
        // Reached on a slot's first call if the zoom has not moved and no motor is set. clear_new
        // below then shuts this branch for later calls.
        fn::broadcast_event_code70(rdram, ctx, slot_call.camera);
        fn::sound_play(rdram, ctx, start, 0x4E20, 0x40, 0, 0);
    }
    slot_call.clear_new();
    ctx->r2 = 0;
}

RECOMP_FUNC void aim_view_turn_sound(uint8_t* rdram, recomp_context* ctx) {
    const SoundCall slot_call = sound_call(rdram, ctx);
    const vaddr s = state_of(rdram, slot_call.camera);
    // Not an angle but a change marker: the low 24 bits of the float product's bit pattern. It is
    // good for comparing with the previous call and nothing else; a product of 1.0 (0x3F800000)
    // gives 0x800000.
    const uint32_t aim = s == 0 ? 0
                                : float_bits(load(rdram, s, ps::aim_yaw_target) * load(rdram, s, ps::aim_pitch_target)) &
                                      0xFFFFFF;
    const uint32_t stored = slot_call.user() & 0xFFFFFF;
    uint32_t count = slot_call.user() >> 24;
    if (slot_call.sound() == turn_sound_started) slot_call.set_sound(0);
    if (!slot_call.follow()) {
        ctx->r2 = 1;
        return;
    }
    bool moving = false;
    // Ticks build up over calls so a brief nudge stays silent. At 2 ticks per call, five counted
    // changes bring the count to 10 and the sixth reports movement; a single call with an
    // unchanged aim drops it to 0.
    if (stored == aim) {
        count = 0;
    } else if (count >= 10) {
        moving = true;
    } else if (stored - aim >= 101) {
        count += read_u32(rdram, frame_ticks);
    }
    slot_call.set_user((count << 24) | aim);
    // Acts on transitions alone. Unlike the zoom callback it plays nothing itself: it stops the
    // old channel, stores the new id and clears the new flag.
    if (moving && slot_call.sound() != turning) {
        slot_call.stop_channel();
        slot_call.clear_new();
        slot_call.set_sound(turning);
    } else if (!moving && slot_call.sound() == turning) {
        slot_call.stop_channel();
        slot_call.set_sound(turn_stopped);
        slot_call.clear_new();
    }
    if (read_u16(rdram, slot_call.s + slot::handle) == 0 && slot_call.sound() == 0) slot_call.clear_new();
    ctx->r2 = 0;
}

// Returns 1 in r2 while the view is active and 0 when it is off or ends in this call. If
// aim_requested holds some other value, it returns the action kind and leaves the aim untouched.
RECOMP_FUNC void char_aim_view_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4), pad = U32(ctx->r5);
    const vaddr s = load(rdram, ch, chr::player_state);
    const uint32_t kind = load(rdram, s, ps::action_kind);
    const float step_dt = static_cast<float>(read_u32(rdram, frame_ticks)) * rodata(rdram, char_aim_dt_per_tick);
    // For these two kinds the button is written into the pad itself, so the test below and later
    // readers of the pad see it as held.
    if (kind == 12 || kind == 27) write_u16(rdram, pad, read_u16(rdram, pad) | button_r);
    const bool held = read_u16(rdram, pad) & button_r;
    if (one_of(kind, {35, 36, 22, 18, 24, 65, 12, 20, 63, 27, 31, 41}) && held &&
        load(rdram, s, ps::aim_requested) == 0) {
        store(rdram, s, ps::aim_requested, view_active);
        for (auto f : {ps::aim_pitch_target, ps::aim_pitch, ps::aim_yaw_velocity, ps::aim_pitch_velocity}) {
            store(rdram, s, f, 0.0f);
        }
        // Current yaw and target start equal, with zero velocities, so the springs begin at rest.
        // The 90 degrees match the direction formula below, where yaw 0 points along +x.
        const float yaw = load(rdram, ch, chr::facing) - 90.0f;
        store(rdram, s, ps::aim_yaw_target, yaw);
        store(rdram, s, ps::aim_yaw, yaw);
        fn::char_look_reset(rdram, ctx, into(ch));
    }
    const uint8_t state = load(rdram, s, ps::aim_requested);
    if (state != view_active) {
        ctx->r2 = state == 0 ? 0 : kind;
        return;
    }
    const Vec3 pos = read_vec3(rdram, ch + chr::pos);
    // The last term adds the height gained since prev_pos. With y 100, previous y 96 and
    // aim_height 160 the eye is at 100 + 120 + 4 = 224.
    const Vec3 eye = {pos.x,
                      pos.y + 0.75f * static_cast<float>(load(rdram, s, ps::aim_height)) +
                          (pos.y - load(rdram, ch, chr::prev_pos[1])),
                      pos.z};
    // Releasing the button or dropping to kind 0 ends the view before any aim output is written,
    // so the last lookat, eye and direction stay in the PlayerState.
    if (!held || kind == 0) {
        store(rdram, s, ps::aim_requested, 0);
        fn::char_look_reset(rdram, ctx, into(ch));
        ctx->r2 = 0;
        return;
    }
    const float k = rodata(rdram, char_aim_stick_degrees);
    // The stick moves the targets by a fixed amount per call; frame time enters through the
    // springs that follow.
    store(rdram, s, ps::aim_yaw_target, load(rdram, s, ps::aim_yaw_target) - static_cast<float>(read_s8(rdram, pad + 2)) * k);
    fn::angle_wrap_360_ptr(rdram, ctx, into(s + ps::aim_yaw_target));
    const float low = (kind == 31 || kind == 41) ? -20.0f : -80.0f;
    store(rdram, s, ps::aim_pitch_target,
          std::clamp(load(rdram, s, ps::aim_pitch_target) + static_cast<float>(read_s8(rdram, pad + 3)) * k, low,
                     80.0f));
    angle_spring(rdram, ctx, s + ps::aim_yaw, load(rdram, s, ps::aim_yaw_target), s + ps::aim_yaw_velocity, 6.0f,
                 8.0f, step_dt);
    angle_spring(rdram, ctx, s + ps::aim_pitch, load(rdram, s, ps::aim_pitch_target), s + ps::aim_pitch_velocity,
                 6.0f, 8.0f, step_dt);
    const float p = load(rdram, s, ps::aim_pitch), y = load(rdram, s, ps::aim_yaw);
    auto factor = [&](uint32_t i) { return rodata(rdram, char_aim_direction_radians + 4 * i); };
    // Pitch 0 and yaw 0 give (1, 0, 0). Scaling x and z by cos_p shortens the horizontal part as
    // the pitch grows, which keeps the direction at unit length and puts the look-at one unit from
    // the eye.
    const float cos_p = cos_of(rdram, ctx, p * factor(0));
    const Vec3 dir = {cos_p * cos_of(rdram, ctx, y * factor(2)), sin_of(rdram, ctx, p * factor(1)),
                      sin_of(rdram, ctx, y * factor(3)) * cos_p};
    write_vec3(rdram, s + ps::aim_lookat, {eye.x + dir.x, eye.y + dir.y, eye.z + dir.z});
    write_vec3(rdram, s + ps::aim_eye, eye);
    write_vec3(rdram, s + ps::aim_direction, dir);
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(aim_view_zoom_sound, 0x15127520, 0),
    GAME_FUNC(aim_view_turn_sound, 0x151277B0, 0),
    GAME_FUNC(char_aim_view_step, 0x151279A0, 0),
};
} // namespace

extern const FunctionTable camera_aim_sound_functions = functions;

} // namespace game
