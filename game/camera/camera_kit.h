#pragma once
// What the camera's routines share: the record views, the game's springs and
// scalar maths called as the game calls them, game-data floats, and the
// followed character and its PlayerState.
#include <cmath>
#include <initializer_list>

#include "game/camera/camera.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "game/hud/vectors.h"
#include "game/player/player_state.h"
#include "game/scripting/level_object_commands.h"

namespace game::camera_kit {

namespace cam = camera_record;
namespace chr = character_record;
namespace ps = player_state;
using namespace camera_data;

inline float rodata(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

inline constexpr uint16_t button_r = 0x0010;

// A weapon kind (or any small code) among a few.
inline bool one_of(uint32_t kind, std::initializer_list<uint32_t> kinds) {
    for (uint32_t k : kinds) {
        if (k == kind) return true;
    }
    return false;
}

// The record fields by name.
template <typename T>
inline T get(uint8_t* rdram, vaddr c, RecordField<T> f) { return load(rdram, c, f); }
template <typename T, typename V>
inline void put(uint8_t* rdram, vaddr c, RecordField<T> f, V v) { store(rdram, c, f, v); }

inline vaddr followed(uint8_t* rdram, vaddr c) { return get(rdram, c, cam::followed); }
inline vaddr state_of(uint8_t* rdram, vaddr c) { return get(rdram, c, cam::followed_state); }
// A PlayerState byte, 0 for a camera without one.
inline uint32_t state_u8(uint8_t* rdram, vaddr c, RecordField<uint8_t> f) {
    const vaddr s = state_of(rdram, c);
    return s == 0 ? 0 : load(rdram, s, f);
}
inline uint32_t flags(uint8_t* rdram, vaddr c) { return get(rdram, c, cam::mode_flags); }
inline uint32_t behaviour(uint8_t* rdram, vaddr c) { return get(rdram, c, cam::behaviour_flags); }
inline uint32_t conditions(uint8_t* rdram, vaddr c) { return get(rdram, c, cam::condition_flags); }
inline bool resetting(uint8_t* rdram, vaddr c) { return get(rdram, c, cam::reset_count) != 0; }
inline float dt(uint8_t* rdram, vaddr c) { return get(rdram, c, cam::time_step); }
// The held buttons of the camera's pad; none before a pad is set.
inline uint16_t held_buttons(uint8_t* rdram, vaddr c) {
    const vaddr pad = get(rdram, c, cam::pad);
    return pad == 0 ? 0 : read_u16(rdram, pad);
}
inline uint16_t pressed(uint8_t* rdram, vaddr c) { return get(rdram, c, cam::pressed_buttons); }

inline Vec3 vec(uint8_t* rdram, vaddr c, RecordField<float> f) { return read_vec3(rdram, c + f); }
inline void set_vec(uint8_t* rdram, vaddr c, RecordField<float> f, const Vec3& v) { write_vec3(rdram, c + f, v); }
inline float horizontal(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// spring_approach on a float in console memory.
inline void spring(uint8_t* rdram, recomp_context* ctx, vaddr value, float target, vaddr velocity, float gain,
                   float rate, float step) {
    fn::spring_approach(rdram, ctx, into(value), target, into(velocity), gain, rate, step);
}
inline void angle_spring(uint8_t* rdram, recomp_context* ctx, vaddr value, float target, vaddr velocity,
                         float gain, float rate, float step) {
    fn::angle_spring_approach(rdram, ctx, into(value), target, into(velocity), gain, rate, step);
}

inline float sin_of(uint8_t* rdram, recomp_context* ctx, float x) { return fn::sinf(rdram, ctx, x); }
inline float cos_of(uint8_t* rdram, recomp_context* ctx, float x) { return fn::cosf(rdram, ctx, x); }
inline float delta_deg(uint8_t* rdram, recomp_context* ctx, float a, float b) {
    return fn::angle_delta_deg(rdram, ctx, a, b);
}
inline float lerp_deg(uint8_t* rdram, recomp_context* ctx, float t, float a, float b) {
    return fn::angle_lerp_deg(rdram, ctx, t, a, b);
}
// The yaw in [0, 360) of a vector's x and z, held at a console address.
inline float yaw_of_vec(uint8_t* rdram, recomp_context* ctx, vaddr v) { return fn::yaw_deg_of_vec(rdram, ctx, ptr(v)); }
inline float atan2_positive(uint8_t* rdram, recomp_context* ctx, float y, float x) {
    return fn::atan2f_positive(rdram, ctx, y, x);
}
inline uint32_t random_u32(uint8_t* rdram, recomp_context* ctx) {
    return U32(fn::rand_u32(rdram, ctx));
}
// vec3_rotate_y_about(point, centre, degrees, out).
inline void rotate_y_about(uint8_t* rdram, recomp_context* ctx, vaddr point, vaddr centre, float degrees,
                           vaddr out) {
    fn::vec3_rotate_y_about(rdram, ctx, ptr(point), ptr(centre), degrees, into(out));
}

// An angle wrapped into [0, 360) by the game's routine, in a word of the stack.
inline float wrapped_360(uint8_t* rdram, recomp_context* ctx, float angle) {
    StackFrame frame(rdram, ctx, 0x18);
    write_f32(rdram, frame.at(0x10), angle);
    fn::angle_wrap_360_ptr(rdram, ctx, into(frame.at(0x10)));
    return read_f32(rdram, frame.at(0x10));
}

// An angle brought into [0, 360) by whole turns (exact, so one turn off
// gives what one subtraction gives; no endless loop on huge values).
inline float wrap_360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0.0f) a += 360.0f;
    return a >= 360.0f ? 0.0f : a;
}

} // namespace game::camera_kit
