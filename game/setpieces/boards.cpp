/*
 * Tilts and spins set pieces in answer to the characters on them. For tilting, the contact
 * routines add pushes to two accumulators in the object, and tilt_board_update turns the first
 * into an angle and clears both. For spinning, setpiece_sound_loop keeps a speed in the upper half
 * of the parameters, changes it by torque, friction and a rebound, and fits a sound to the motion.
 * The two ways use update_state differently, a push sum in one and a rebound timer in the other.
 */
#include "game/setpieces/boards.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "game/frame.h"
#include "game/setpieces/handler_fields.h"
#include "game/setpieces/spinners.h"
#include "game/audio/listeners.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/angles.h"
#include "game/hud/vectors.h"

namespace game {

using setpieces::Object;
namespace bd = board_data;

namespace {
constexpr uint32_t wheel_sound_flags = 0xFFFFFFFF;
} // namespace

RECOMP_FUNC void tilt_push_contact(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const vaddr character = U32(ctx->r5);
    const float heading = o.f32(dbobj::angles + 4);
    const float c = fn::fast_cosf(rdram, ctx, heading * read_f32(rdram, bd::heading_cos_factor));
    const float s = fn::fast_sinf(rdram, ctx, heading * read_f32(rdram, bd::heading_sin_factor));
    if (!in_ram(character, character_record::size) || !o.player_on()) return;
    const float dx = read_f32(rdram, character + 0x14) - static_cast<float>(o.s16(dbobj::pos));
    const float dz = read_f32(rdram, character + 0x1C) - static_cast<float>(o.s16(dbobj::pos + 4));
    // Turns the character's offset by the board's heading before adding it. With sine 0, cosine 1
    // and an offset of 3 in x and 5 in z, the first sum grows by 5 and the second drops by 3.
    o.f32(dbobj::update_state_a, o.f32(dbobj::update_state_a) + (s * dx + c * dz));
    o.f32(dbobj::update_state, o.f32(dbobj::update_state) - (s * dz + c * dx));
}

RECOMP_FUNC void tilt_push_contact_strong(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const vaddr character = U32(ctx->r5);
    const float a0 = o.f32(dbobj::update_state_a), b0 = o.f32(dbobj::update_state);
    fn::tilt_push_contact(rdram, ctx, into(o.at), ptr(character));
    if (!in_ram(character, character_record::size) || read_u16(rdram, character + 0x84) != 75) return;
    const float a = o.f32(dbobj::update_state_a), b = o.f32(dbobj::update_state);
    // Adds four times the push just made, so it counts fivefold: from 10, a push of 3 gives 13 and
    // then 25. A refused contact leaves a difference of zero.
    o.f32(dbobj::update_state_a, a + (a - a0) * 4.0f);
    o.f32(dbobj::update_state, b + (b - b0) * 4.0f);
}

RECOMP_FUNC void tilt_board_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const uint32_t p = o.params();
    // Four signed bytes packed in one word: 0xE2001E0A means divisor 10, highest 30, drift 0 and
    // lowest -30. An accumulated push of 50 then tilts the board by 5.
    const int32_t divisor = static_cast<int8_t>(p), highest = static_cast<int8_t>(p >> 8),
                  drift = static_cast<int8_t>(p >> 16), lowest = static_cast<int8_t>(p >> 24);
    float angle = o.f32(dbobj::angles);
    if (divisor != 0) {
        angle += o.f32(dbobj::update_state_a) / static_cast<float>(divisor) + static_cast<float>(drift);
    } else {
        // Without a divisor the board only drifts; pushes are dropped.
        angle += static_cast<float>(drift * setpieces::frame_ticks(rdram));
    }
    if (angle > static_cast<float>(highest)) {
        angle = static_cast<float>(highest);
    } else if (angle < static_cast<float>(lowest)) {
        angle = static_cast<float>(lowest);
    }
    o.f32(dbobj::angles, angle);
    // A zero word is also 0.0f, so this clears the float sums. Left in place, old pushes would be
    // applied again on the next update.
    o.u32(dbobj::update_state_a, 0);
    o.u32(dbobj::update_state, 0);
}

RECOMP_FUNC void push_torque(uint8_t* rdram, recomp_context* ctx) {
    const int32_t x = static_cast<int16_t>(ctx->r4), z = static_cast<int16_t>(ctx->r5);
    const vaddr c = U32(ctx->r7);
    const int32_t dx = setpieces::trunc(read_f32(rdram, c + 0x14)) - x, dz = setpieces::trunc(read_f32(rdram, c + 0x1C)) - z;
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr v = frame.at(0x10);
    write_f32(rdram, v, static_cast<float>(dx));
    write_f32(rdram, v + 4, 0.0f);
    write_f32(rdram, v + 8, static_cast<float>(dz));
    const uint32_t bearing = U32(fn::byte_angle_of_xz(rdram, ctx, ptr(v)));
    // Angles here have 256 steps, so 64 is a quarter turn and the character's 16-bit angle is cut
    // to its high byte. The mask wraps negative results: 64 - 0 - 100 becomes 220.
    const uint32_t a = (64u - (read_u16(rdram, c + 0x76) >> 8) - bearing) & 0xFF;
    fn::byte_angle_sinf(rdram, ctx, a);
    // The sine comes back in a register of the context and must be read before another call can
    // overwrite it.
    const float sine = ctx->f0.fl;
    ctx->r2 = reg_of(U32(setpieces::trunc(read_f32(rdram, c + 0x3C) * sine)));
}

RECOMP_FUNC void setpiece_sound_loop(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const uint32_t flags = U32(ctx->r5);
    const int32_t sound = S32(ctx->r6);
    const float factor = bits_float(ctx->r7);
    int32_t push = 0;
    if (o.player_on()) {
        // The shift rounds down, so a torque of 7 gives no push while -1 still gives -1.
        push = S32(fn::push_torque(rdram, ctx, U32(int32_t{o.s16(dbobj::pos)}), U32(int32_t{o.s16(dbobj::pos + 4)}),
                                   ptr(o.at + dbobj::update_state_a), ptr(setpiece_at::character_records))) >> 3;
    }
    // Bit 0 of the flags makes the piece accept only positive pushes.
    if ((flags & 1) != 0 && push < 0) push = 0;
    int32_t v = static_cast<int16_t>(o.params() >> 16) + push;
    if (push != 0) o.u32(dbobj::update_state, 0);
    const double friction = std::bit_cast<double>(read_u64(rdram, bd::wheel_friction));
    const int32_t f = static_cast<int32_t>(static_cast<double>(v) * friction);
    int32_t t = o.s32(dbobj::update_state);
    if (t <= 0) {
        v += f;
        const int32_t before = v;
        // Steps one closer to zero after the friction term, so a small speed whose friction
        // truncates to 0 still comes to rest.
        v = v > 0 ? v - 1 : v < 0 ? v + 1 : 0;
        if (before != 0 && v == 0) {
            if (push == 0) {
                // The timer has three states: 0 is ready to rebound, above 0 is rebounding and -1
                // is rebound spent. Coming to rest at -1 only returns it to 0, so one push doesn't
                // cause endless rebounds.
                if (t == 0) {
                    t = bd::rebound_ticks;
                } else {
                    t = 0;
                }
            }
        }
    }
    if (t > 0) {
        // A rebound starts from a speed of 0, which takes the second branch, so it builds up as
        // -1, -2 and so on.
        v = v > 0 ? v + 1 : v - 1;
        t -= setpieces::frame_ticks(rdram);
        if (t <= 0) t = -1;
    }
    o.u32(dbobj::update_state, U32(t));
    // The speed goes back into the upper half and the lower half is kept: -2 over 0x0012 gives
    // 0xFFFE0012. This has to precede the spin update, which receives only the object.
    o.u32(dbobj::routine_params, (U32(v) << 16) | (o.params() & 0xFFFF));
    fn::spin_angle_update_y(rdram, ctx, into(o.at));
    if (sound == 0) return;
    const float step = o.f32(dbobj::angle_change + 4);
    const float level = std::min(std::fabs(step) * read_f32(rdram, bd::sound_level_factor), 1.0f);
    const uint32_t volume =
        U32(setpieces::trunc(level * read_f32(rdram, bd::sound_volume_scale) + read_f32(rdram, bd::sound_volume_base))) & 0xFFFF;
    const uint32_t word = U32(int32_t{static_cast<int16_t>(setpieces::trunc(level * factor - 500.0f))});
    const uint32_t x = U32(int32_t{o.s16(dbobj::pos)}), y = U32(int32_t{o.s16(dbobj::pos + 2)}),
                   z = U32(int32_t{o.s16(dbobj::pos + 4)});
    const uint32_t handle = read_u16(rdram, o.at + dbobj::sound);
    if (handle == 0) {
        if (step > read_f32(rdram, bd::sound_start_step)) {
            const uint32_t h = U32(fn::sound_play_3d(rdram, ctx, U32(sound), volume, word, 0u, wheel_sound_flags, x, y,
                                                     z, 1000u, 6000u));
            write_u16(rdram, o.at + dbobj::sound, static_cast<uint16_t>(h));
        }
    } else if (step > read_f32(rdram, bd::sound_keep_step)) {
        fn::sound_update_position(rdram, ctx, handle, volume, word, 0u, wheel_sound_flags, x, y, z, 200u, 2000u);
    } else {
        // The handle is cleared along with the stop, because 0 is what lets a later call start the
        // sound again.
        fn::sound_stop(rdram, ctx, handle);
        write_u16(rdram, o.at + dbobj::sound, 0);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(tilt_push_contact, 0x15115E0C, 208),
    GAME_FUNC(tilt_push_contact_strong, 0x15115EDC, 140),
    GAME_FUNC(tilt_board_update, 0x15115F68, 240),
    GAME_FUNC(setpiece_sound_loop, 0x1511650C, 892),
    GAME_FUNC(push_torque, 0x15116888, 156),
};
} // namespace

extern const FunctionTable board_functions = functions;

} // namespace game
