/*
 * Runs the sound, the flame and the puffs of an attached trail. The sound update turns the owner's
 * speed and the trail's level into a target volume and pitch, ramps the stored values towards
 * them, and writes the result to both the sound slot and the cells of its owner. The flame update
 * picks new frames at random intervals and eases the sprite's scale, and the burst throws out a
 * batch of puffs against the motion. Flame and burst draw their looks from the same four-entry
 * table.
 */
#include <algorithm>

#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block2/attachment_trail.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/audio/sound_channels.h"
#include "game/effects/template_effects.h"
#include "puff_template.h"

namespace game {

namespace {

namespace tl = attach_trail_tail;
namespace td = attach_trail_data;
namespace ps = audio::positioned_sound;
namespace et = effect_template;
namespace cr = character_record;

constexpr vaddr frame_ticks = 0x800BE9E4;
constexpr uint32_t owner_speed = 0x28;
constexpr uint32_t flame_frame = 0x18, flame_scale = 0x158, flame_countdown = 0x170, flame_target = 0x174;
// The ramp steps are per tick. A volume below the audible limit is treated as silence, both for
// the speed-based part and for the final result.
constexpr int32_t ramp_step = 256, pitch_fall_step = 8, audible = 500;

struct Targets {
    int32_t volume, pitch;
    bool at_once = false;
};

// Chooses where volume and pitch should head for one of three sounds. Level 0 can ask for the
// volume to be set at once, while the other levels are reached by ramping. An unknown id heads for
// silence.
Targets targets(int32_t id, uint8_t level, int32_t b, int32_t s, int8_t players) {
    switch (id) {
    case td::sound_a:
        // With b at 0 the jump is not taken, so the sound of a slow or missing owner fades out
        // instead of being cut off.
        if (level == 0) return {b, 400, b != 0};
        return {b + 7000, level == 1 ? 400 : s};
    case td::sound_b:
        if (level == 0) return {16000, 400, true};
        if (level == 2 && players < 5) return {0, 400};
        return {12000, 0};
    case td::sound_c:
        if (level == 0) return {24000, 0, true};
        return {400, 0};
    default: return {0, 0};
    }
}

// Towards the target by `up` below it and `down` above it, never past it.
int32_t ramp(int32_t v, int32_t target, int64_t up, int64_t down) {
    // The sums are made in 64 bits, so a large tick count cannot overflow before the clamp. From
    // 1000 towards 1200 with a step of 512 the result is 1200, not 1512.
    if (v < target) return static_cast<int32_t>(std::min<int64_t>(v + up, target));
    if (v > target) return static_cast<int32_t>(std::max<int64_t>(v - down, target));
    return v;
}

uint8_t flame_look(uint8_t* rdram, recomp_context* ctx) {
    // One draw picks one of four words, and the low byte of that word is the frame.
    return static_cast<uint8_t>(read_u32(rdram, td::frame_words + 4 * (draw_u32(rdram, ctx) & 3)));
}

} // namespace

RECOMP_FUNC void attach_trail_sound_update(uint8_t* rdram, recomp_context* ctx) {
    const audio::OwnerCells c = audio::owner_cells(rdram, ctx);
    const int32_t id = load(rdram, c.slot, ps::data2);
    const vaddr tail = load(rdram, c.slot, ps::data1);
    const vaddr owner = load(rdram, tail, tl::owner);
    int32_t b = 0, s = 0;
    if (owner != 0) {
        const float speed = read_f32(rdram, owner + owner_speed);
        // The base volume is 25 times the speed: 10 gives 250, which is below the audible limit
        // and becomes 0, 40 gives 1000, and from 200 upwards it stays at 5000. The pitch part
        // reaches its cap of 1000 at the same speed.
        b = trunc_w_s(speed * 25.0f);
        if (b > 5000) b = 5000;
        if (b < audible) b = 0;
        s = std::min(trunc_w_s(speed * 5.0f), 1000);
    }
    const Targets t = targets(id, load(rdram, tail, tl::level), b, s, read_s8(rdram, td::player_count));
    int32_t v = load(rdram, c.slot, ps::volume);
    // The jump comes before the ramp, which then finds the volume already on target and leaves it.
    // The pitch has no such jump.
    if (t.at_once) v = t.volume;
    const int64_t ticks = S32(read_u32(rdram, frame_ticks));
    v = ramp(v, t.volume, ticks * ramp_step, ticks * ramp_step);
    // Pitch climbs quickly and sinks slowly: falling from 1000 to 400 takes 75 ticks at 8 per
    // tick.
    const int32_t pitch = ramp(read_s32(rdram, c.pitch), t.pitch, ticks * ramp_step, ticks * pitch_fall_step);
    if (v < audible) {
        v = 0;
    } else if (read_u16(rdram, c.id) == 0) {
        store(rdram, c.slot, ps::id, static_cast<uint16_t>(id));
        write_u16(rdram, c.id, static_cast<uint16_t>(id));
    }
    // A trail whose owner word is 0 has no position to follow.
    if (owner != 0) {
        const Vec3 p = read_vec3(rdram, owner + cr::pos.offset);
        store(rdram, c.slot, ps::x, static_cast<int16_t>(trunc_w_s(p.x)));
        store(rdram, c.slot, ps::y, static_cast<int16_t>(trunc_w_s(p.y)));
        store(rdram, c.slot, ps::z, static_cast<int16_t>(trunc_w_s(p.z)));
    }
    // Flag value 1 halves both the slot's volume and the owner's cell. The slot keeps the halved
    // figure, and the next update ramps from it.
    if (read_u8(rdram, td::cutscene_flag) == 1) {
        store(rdram, c.slot, ps::volume, v >> 1);
        write_u32(rdram, c.volume, read_u32(rdram, c.volume) >> 1);
    } else {
        store(rdram, c.slot, ps::volume, v);
    }
    store(rdram, c.slot, ps::pitch, static_cast<int16_t>(pitch));
    // The pitch is narrowed to 16 bits and widened again with its sign, so the cell holds the same
    // value as the slot.
    write_u32(rdram, c.pitch, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(pitch))));
    // This tests the owner's cell, not the volume worked out above. Clearing the id cell is what
    // lets the branch above enter the sound again once it is audible.
    if (read_u32(rdram, c.volume) == 0) {
        const uint16_t handle = load(rdram, c.slot, ps::handle);
        if (handle != 0) fn::sound_stop(rdram, ctx, uint32_t{handle});
        store(rdram, c.slot, ps::handle, 0);
        write_u16(rdram, c.id, 0);
    }
    ctx->r2 = 0;
}

RECOMP_FUNC void attach_trail_flame_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    const auto left = static_cast<int16_t>(read_s16(rdram, sprite + flame_countdown) - S32(read_u32(rdram, frame_ticks)));
    write_u16(rdram, sprite + flame_countdown, static_cast<uint16_t>(left));
    // The countdown has to drop below 0, so at exactly 0 the old frame stays. The new wait is 3 to
    // 10 ticks, and the frame is drawn before the wait.
    if (left < 0) {
        write_u8(rdram, sprite + flame_frame, flame_look(rdram, ctx));
        write_u16(rdram, sprite + flame_countdown, static_cast<uint16_t>((draw_u32(rdram, ctx) & 7) + 3));
    }
    const float scale = read_f32(rdram, sprite + flame_scale);
    // Each call closes a fixed share of the remaining gap, whatever the tick count. With an easing
    // of 0.25, a scale of 1 and a target of 2 the scale would go to 1.25 and then to 1.4375.
    write_f32(rdram, sprite + flame_scale,
              scale + (read_f32(rdram, sprite + flame_target) - scale) * read_f32(rdram, td::flame_easing));
    ctx->r2 = 1;
}

RECOMP_FUNC void attach_trail_thrust_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr point = U32(ctx->r4), motion = U32(ctx->r5);
    const float facing = bits_float(ctx->r6);
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    const Vec3 v = read_vec3(rdram, motion);
    const int32_t count = draw_range(rdram, ctx, 10, 10);
    // The facing is cut to 256 steps a turn and then turned by a quarter, which is 64 steps:
    // 0x4000 gives 64 + 64 = 128.
    const auto base_yaw = static_cast<int16_t>((static_cast<int16_t>(trunc_w_s(facing * read_f32(rdram, td::facing_to_steps))) >> 8) + 64);
    StackFrame frame(rdram, ctx, et::size);
    const vaddr t = frame.at(0);
    // One template serves the whole batch. What is set before the loop, such as the position, is
    // shared by the puffs, and the loop must rewrite whatever should differ.
    puff_template::write(rdram, t, {0, 10, 25, 0, 7, td::default_motion});
    write_vec3(rdram, t + et::position, read_vec3(rdram, point));
    const auto f = [&](vaddr a) { return read_f32(rdram, a); };
    for (int32_t n = 0; n < count; n++) {
        const float k = draw_unit(rdram, ctx) * f(td::push_range) + f(td::push_base);
        store(rdram, t, et::animation, flame_look(rdram, ctx));
        store(rdram, t, et::timer, static_cast<int16_t>(draw_range(rdram, ctx, 27, 17)));
        store(rdram, t, et::colour_b_alpha, static_cast<uint8_t>(draw_range(rdram, ctx, 100, 155)));
        const float size = draw_unit(rdram, ctx) * 233.0f + 199.0f;
        store(rdram, t, et::width, size);
        store(rdram, t, et::height, size);
        // The draws are separate statements because the order in which C++ evaluates call
        // arguments is not fixed, and the sequence has to stay the same.
        const uint32_t u1 = draw_u32(rdram, ctx);
        const uint32_t u2 = draw_u32(rdram, ctx);
        const float r = draw_unit(rdram, ctx);
        const auto yaw = static_cast<int16_t>(u1 % 130 + static_cast<uint32_t>(base_yaw));
        // The subtraction is unsigned and wraps, and the 16-bit cast brings the sign back: a
        // remainder of 0 gives -64 and one of 80 gives 16. The yaw fans out over 130 steps from
        // its base.
        const auto pitch = static_cast<int16_t>(u2 % 81 - 64);
        fn::dir_from_angles(rdram, ctx, static_cast<uint32_t>(yaw), static_cast<uint32_t>(pitch), r * 10.0f + 5.0f,
                            into(t + et::velocity));
        const Vec3 velocity = read_vec3(rdram, t + et::velocity);
        // The motion is subtracted, so puffs are driven against it, but only along x and z. The
        // direction call rewrites the velocity on each pass, so the push does not build up from
        // puff to puff.
        write_vec3(rdram, t + et::velocity, {velocity.x - v.x * k, velocity.y, velocity.z - v.z * k});
        store(rdram, t, et::vertical_acceleration, draw_unit(rdram, ctx) * f(td::rise_range) + f(td::rise_base));
        store(rdram, t, et::flags, puff_template::mirrored(rdram, ctx, 0x0004C207u));
        fn::effect_from_template(rdram, ctx, ptr(t), 1u, nullptr, 0u, tag, group);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(attach_trail_flame_update, 0x150D4CC4, 0),
    GAME_FUNC(attach_trail_thrust_burst, 0x150D4D58, 0),
    GAME_FUNC(attach_trail_sound_update, 0x150D5124, 0),
};
} // namespace

extern const FunctionTable trail_sound_functions = functions;

} // namespace game
