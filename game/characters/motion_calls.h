#pragma once
// Small helpers the motion, contact, move and attack routines share: the
// position of a record, yaws and direction vectors through the turning
// services, and the script switch every reaction of a move makes.
#include <cmath>

#include "game/angles.h"
#include "game/characters/character_record.h"
#include "game/characters/turning.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/anim_state.h"

namespace game::motion {

namespace cr = character_record;

inline Vec3 position(uint8_t* rdram, vaddr c) { return read_vec3(rdram, c + cr::pos); }
inline void set_position(uint8_t* rdram, vaddr c, const Vec3& p) { write_vec3(rdram, c + cr::pos, p); }

inline bool in_use(uint8_t* rdram, vaddr c) { return load(rdram, c, cr::class_word) != 0; }

// The 16-bit yaw of the direction (a, -b): called as (dx, -dz).
inline uint16_t yaw_from_delta(uint8_t* rdram, recomp_context* ctx, float a, float b) {
    return static_cast<uint16_t>(fn::yaw16_from_delta(rdram, ctx, a, b));
}

// The half-length vector of a yaw, a length and a pitch in degrees.
inline Vec3 yaw_vector(uint8_t* rdram, recomp_context* ctx, uint32_t yaw, float length, float pitch) {
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr out = frame.at(0x10);
    fn::vec_from_yaw16_pitch(rdram, ctx, yaw & 0xFFFF, length, pitch, into(out), into(out + 8), into(out + 4));
    return read_vec3(rdram, out);
}

// Switches a character's move script to the one of key (looked up for the
// type of the current character) and makes it run at the next advance.
inline void switch_script(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t key, uint32_t category) {
    const uint32_t script = fn::char_type_find_move(rdram, ctx, category, key & 0xFF);
    store(rdram, c, cr::move_script, script);
    store(rdram, c, cr::move_timer, 0);
}

inline void end_wait(uint8_t* rdram, vaddr c) { store(rdram, c, cr::move_timer, 0); }

// The slot byte counted down by ticks, stopping at 0.
inline uint8_t count_down(uint8_t value, uint8_t ticks) { return ticks >= value ? 0 : value - ticks; }

// Starts an animation at frame `start` with no extra parameter and no hold.
inline void set_animation(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t anim, float rate, float blend,
                          float start = 0.0f) {
    fn::char_set_animation(rdram, ctx, into(c), anim, rate, blend, start, 0.0f, 0u);
}

inline float frame_factor(uint8_t* rdram) { return read_f32(rdram, turning_data::frame_factor); }
inline int32_t frame_step(uint8_t* rdram) { return read_s16(rdram, turning_data::frame_step); }

} // namespace game::motion
