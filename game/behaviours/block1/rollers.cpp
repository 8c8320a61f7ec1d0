/*
 * Runs one update of a rolling character: it moves the character, measures the distance between
 * its previous and current positions, and works from that measured velocity afterwards. Speed
 * correction, impact handling, heading and roll rate on the ground follow the real displacement,
 * so the measurement has to come after the move calls. The roll rate stays in speed_target from
 * call to call, and turn_step_state carries a short history of bits in the same way.
 */
#include "game/audio/character_sounds.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/character_kinds.h"
#include "game/characters/motion.h"
#include "game/characters/turning.h"
// Rolling objects: moved by the character services, turned along the way
// they really went (forwards or backwards, the nearer), rolled at the speed
// they moved, with a looping rolling sound that follows that speed.
#include <cmath>

#include "character_kit.h"

namespace game {

using namespace block1_chars;

namespace {

inline constexpr uint8_t pushed_type = 37, slow_type = 16, heavy_type = 172;
inline constexpr uint8_t impact_bits = 4;
inline constexpr uint32_t impact_cue_word = 0xFF020133;
inline constexpr int32_t sound_param_cap = 28000;

uint32_t rolling_sound(uint8_t type) { return type == heavy_type ? 0x630 : type == pushed_type ? 0x67A : 0x62A; }

// A silent voice is only started here; its parameter is first set on a later call that finds it
// active. The floor test at the end runs whichever branch was taken.
void keep_rolling_sound(uint8_t* rdram, recomp_context* ctx, vaddr c, uint8_t type, float roll) {
    if (roll < read_f32(rdram, roller_sound_start)) {
        fn::sound_stop_character_voice(rdram, ctx, into(c));
    } else if (fn::sound_character_voice_active(rdram, ctx, into(c)) == 0) {
        write_u32(rdram, current_command_word, rolling_sound(type));
        fn::char_voice_cue_300_1800(rdram, ctx, 0);
    } else {
        int32_t p = trunc_w_s(roll * read_f32(rdram, roller_sound_scale));
        if (p >= sound_param_cap + 1) p = sound_param_cap;
        // Halving after the cap limits the pushed type to 14000: a p of 30000 becomes 28000, then
        // 14000.
        if (type == pushed_type) p >>= 1;
        fn::sound_set_character_voice_param(rdram, ctx, into(c), static_cast<uint32_t>(p));
    }
    if (roll < read_f32(rdram, roller_sound_floor)) fn::sound_stop_character_voice(rdram, ctx, into(c));
}

} // namespace

RECOMP_FUNC void rolling_char_behaviour(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t type = load(rdram, c, cr::type);
    store(rdram, c, cr::turn_enable, 10);
    float limit = 0.25f;
    if (type == pushed_type) {
        ctx->f12.fl = 0.0f;
        ctx->f14.fl = 0.0f;
        fn::move_towards_xz(rdram, ctx, 0.0f, 0.0f, 0.15f, into(c + cr::knock_vel[0]), into(c + cr::knock_vel[1]));
        // The shift later in each call leaves bit 0 clear, so a 1 found here was set after that
        // shift.
        if (load(rdram, c, cr::turn_step_state) & 1)
            store(rdram, c, cr::fixed_floor, static_cast<int16_t>(trunc_w_s(load(rdram, c, cr::pos[1]))));
        store(rdram, c, cr::type_value, 0);
        limit = read_f32(rdram, roller_speed_limit_37);
    }
    ctx->f12.fl = 0.0f;
    fn::char_move_speed_update(rdram, ctx, 0.0f, into(c), 2.0f, limit, 0u);
    store(rdram, c, cr::gravity, 3.0f);
    const float k = (type == slow_type ? 0.375f : type == heavy_type ? 1.5f : 0.5f) * 0.75f;
    fn::char_run_move(rdram, ctx, into(c));
    if (load(rdram, c, cr::link_back) != 0) fn::char_follow_owner(rdram, ctx, into(c));
    fn::char_step(rdram, ctx, into(c));

    const float dx = load(rdram, c, cr::pos[0]) - load(rdram, c, cr::prev_pos[0]);
    const float dz = load(rdram, c, cr::pos[2]) - load(rdram, c, cr::prev_pos[2]);
    const float time_factor = read_f32(rdram, frame_time_inverse);
    const float vx = dx * time_factor, vz = dz * time_factor;
    // For these characters the two rate fields hold velocity along x and z, not angles.
    store(rdram, c, cr::pitch_rate, vx);
    store(rdram, c, spin_rate, vz);
    const float s = std::sqrt(vx * vx + vz * vz);
    // Lowers a stored speed that has run well ahead of the real one. With s = 10 the bound is 28,
    // so a speed of 30 drops to 20 while 27 is left alone.
    if (2.0f * (s + 4.0f) < load(rdram, c, cr::speed)) store(rdram, c, cr::speed, 2.0f * s);

    // The test wants exactly 4. A lone 1 seen here is shifted to 2, then to 4 on the next call,
    // and matches on the one after; any other bit set by then makes the test fail.
    if (load(rdram, c, cr::turn_step_state) == impact_bits) {
        write_u32(rdram, current_command_word, impact_cue_word);
        write_u32(rdram, character_data::current_character, character_of_slot(0));
        fn::char_effect_cue_300_1800(rdram, ctx, 0);
        // The cue ran with slot 0's character as the current one, so c must be put back before the
        // calls that follow.
        write_u32(rdram, character_data::current_character, c);
        store(rdram, c, cr::knock_vel[0], vx);
        store(rdram, c, cr::knock_vel[1], vz);
        store(rdram, c, cr::speed, 0.0f);
    }
    store(rdram, c, cr::turn_step_state, static_cast<uint8_t>(load(rdram, c, cr::turn_step_state) << 1));

    const bool linked = load(rdram, c, cr::link_back) != 0;
    // At very low speed the direction of the displacement means little, so the last heading target
    // is kept.
    if (s > 0.5f && !linked) {
        store(rdram, c, cr::heading_target,
              yaw_from_delta(rdram, ctx, dx, load(rdram, c, cr::prev_pos[2]) - load(rdram, c, cr::pos[2])));
    }
    const uint16_t travel = load(rdram, c, cr::heading_target);
    // Picks the nearer of travel and its opposite. With yaw equal to travel, d is 0xC000 and
    // travel is chosen; with yaw half a turn away, d is 0x4000 and the opposite is chosen, so the
    // object rolls backwards instead of swinging round.
    const uint16_t d = static_cast<uint16_t>(load(rdram, c, cr::yaw) - travel - angle::quarter_turn);
    fn::char_turn_towards(rdram, ctx, into(c), 2u,
                          uint32_t{(d & 0x8000) ? travel : static_cast<uint16_t>(travel ^ 0x8000)});

    float roll = load(rdram, c, cr::speed_target);
    // Off the ground the stored rate is scaled by the decay factor again on each call; near the
    // floor it is replaced by twice the measured speed.
    roll = load(rdram, c, cr::floor_dist) > 30.0f ? roll * read_f32(rdram, roller_air_decay) : 2.0f * s;
    if (linked) roll = 0.0f;
    store(rdram, c, cr::speed_target, roll);
    fn::char_steer_towards_yaw(rdram, ctx, into(c), uint32_t{travel}, roll, (2.0f - load(rdram, c, cr::scale_x)) * k);
    keep_rolling_sound(rdram, ctx, c, type, load(rdram, c, cr::speed_target));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(rolling_char_behaviour, 0x150C3574, 1056),
};
} // namespace

extern const FunctionTable roller_functions = functions;

} // namespace game
