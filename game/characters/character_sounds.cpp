// Character sounds: the handle-keeping channel player and the four entry
// points that route a character's sound flat or positioned.
#include "game/characters/character_record.h"
#include "game/characters/character_sounds.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/audio/listeners.h"
#include "game/audio/sound_channels.h"
#include "game/audio/character_sounds.h"

namespace game {

using namespace character_sounds;
namespace cr = character_record;

namespace {

// Drops the fraction toward zero, so -3.7 becomes -3.
int32_t whole(float v) { return static_cast<int32_t>(v); }

bool has_camera(uint8_t* rdram, vaddr ch) { return load(rdram, ch, cr::camera) != 0; }

// Enters the channel player with a zero param. The two distances just fill their argument places
// unless the positioned flag is set, and the selector travels as the flags word.
void play_flat(uint8_t* rdram, recomp_context* ctx, uint32_t word, vaddr ch, uint32_t volume, uint32_t selector) {
    StackFrame frame(rdram, ctx, 24);
    fn::char_sound_play_channel(rdram, ctx, word, into(ch), volume, 0u, near_distance, far_distance, selector);
}

// The sound manager's positioned players take the id's low 16 bits.
enum class Positioned { effect, once, voice };
void play_positioned(uint8_t* rdram, recomp_context* ctx, Positioned how, uint32_t word, vaddr ch, uint32_t volume) {
    StackFrame frame(rdram, ctx, 24);
    const uint32_t id = word & 0xFFFF;
    switch (how) {
        case Positioned::effect:
            fn::sound_play_character_effect(rdram, ctx, id, into(ch), static_cast<int32_t>(volume), near_distance, far_distance);
            break;
        case Positioned::once:
            fn::sound_play_character_once(rdram, ctx, id, ptr(ch), volume, near_distance, far_distance);
            break;
        case Positioned::voice:
            fn::sound_play_character_voice(rdram, ctx, id, into(ch), volume, near_distance, far_distance);
            break;
    }
}

} // namespace

// Starts a sound at the character, handing the handle remembered for that channel to the player
// and keeping the new one in the record. On the looping channel, a sound that is already playing
// is updated in place instead of being restarted.
RECOMP_FUNC void char_sound_play_channel(uint8_t* rdram, recomp_context* ctx) {
    uint32_t word = U32(ctx->r4);
    const vaddr ch = U32(ctx->r5);
    const uint32_t volume = U32(ctx->r6) & 0xFFFF;
    const int16_t param = static_cast<int16_t>(ctx->r7);
    const uint32_t near = arg_word(rdram, ctx, 4);
    const uint32_t far = arg_word(rdram, ctx, 5);
    const uint32_t flags = arg_word(rdram, ctx, 6);
    StackFrame frame(rdram, ctx, 0x50);

    // The shift and mask leave 0, 16, 32 or 48, and each unit adds 50 to the level. A floor word
    // of 0x80 gives variant 16 and a boost of 800. The flag turns off both the variant and the
    // boost.
    const uint32_t variant = (flags & no_floor_boost) ? 0 : (load(rdram, ch, cr::floor_word) >> 3) & 0x30;
    const uint32_t level = volume + 50 * variant;
    // The low two bits pick which remembered handle is used; the remaining flag bits are options.
    const uint32_t channel = flags & 3;
    const uint16_t old = channel == effect_handle ? load(rdram, ch, cr::effect_sound)
                         : channel != no_handle   ? load(rdram, ch, cr::voice_sound)
                                                  : 0;
    const int32_t x = whole(load(rdram, ch, cr::pos[0]));
    const int32_t y = whole(load(rdram, ch, cr::pos[1]));
    const int32_t z = whole(load(rdram, ch, cr::pos[2]));

    if (channel == looping_voice) {
        // This comparison needs the id without the 0x8000 bit, which is why the bit is added
        // further down, after the test has failed.
        const int32_t playing = S32(fn::sound_handle_sound_id(rdram, ctx, uint32_t{old}));
        if (playing == static_cast<int32_t>(word)) {
            // The same sound still plays there: keep it running.
            if (flags & positioned) {
                // The update adds ten times the placement to the parameter: 5 with placement 3
                // becomes 35.
                const int16_t moved = static_cast<int16_t>(param + 10 * load(rdram, ch, cr::placement));
                fn::sound_update_position(rdram, ctx, uint32_t{old}, level, moved, variant, 0u, x, y, z, near, far);
            } else {
                // A flat sound has no position to refresh, so just its parameter and level are
                // sent.
                fn::sound_set_param(rdram, ctx, uint32_t{old}, 16u, param);
                fn::sound_set_param(rdram, ctx, uint32_t{old}, 8u, level);
            }
            return;
        }
        word |= 0x8000;
    }

    // Both starters receive the old handle, which is 0 for the channel that keeps none. The result
    // is cut to 16 bits.
    const uint16_t handle = static_cast<uint16_t>(
        (flags & positioned)
            ? fn::sound_play_3d_impl(rdram, ctx, uint32_t{old}, word, level, param, variant, 0u, x, y, z, near, far)
            : fn::sound_start_channel(rdram, ctx, uint32_t{old}, word, level, 64u, param, variant, 1u));
    // Channels other than the effect one share the voice field, the looping voice included. With
    // no_handle both fields stay untouched, so a one-off sound does not displace a remembered
    // handle.
    if (channel == effect_handle) store(rdram, ch, cr::effect_sound, handle);
    else if (channel != no_handle) store(rdram, ch, cr::voice_sound, handle);
    ctx->r2 = handle;
}

// The camera picks the route and also the volume: a character with a camera gets the player
// volume, others the positioned volume.
RECOMP_FUNC void char_effect_sound(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t word = U32(ctx->r4);
    const vaddr ch = U32(ctx->r5);
    if (has_camera(rdram, ch)) play_flat(rdram, ctx, word, ch, player_volume, effect_handle);
    else play_positioned(rdram, ctx, Positioned::effect, word, ch, positioned_volume);
}

// Uses the player volume on both routes, and the flat route leaves the record's handles alone.
RECOMP_FUNC void char_sound_once(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t word = U32(ctx->r4);
    const vaddr ch = U32(ctx->r5);
    if (has_camera(rdram, ch)) play_flat(rdram, ctx, word, ch, player_volume, no_handle);
    else play_positioned(rdram, ctx, Positioned::once, word, ch, player_volume);
}

RECOMP_FUNC void char_sound_once_volume(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t word = U32(ctx->r4);
    const vaddr ch = U32(ctx->r5);
    // The volume is the low 16 bits of the register, so 0x12345 is taken as 0x2345.
    const uint32_t volume = U32(ctx->r6) & 0xFFFF;
    if (has_camera(rdram, ch)) play_flat(rdram, ctx, word, ch, volume, no_handle);
    else play_positioned(rdram, ctx, Positioned::once, word, ch, volume);
}

// Goes to the positioned player even when the character has a camera.
RECOMP_FUNC void char_voice_sound(uint8_t* rdram, recomp_context* ctx) {
    play_positioned(rdram, ctx, Positioned::voice, U32(ctx->r4), U32(ctx->r5), positioned_volume);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_sound_play_channel, 0x15060778, 0),
    GAME_FUNC(char_effect_sound, 0x15060A30, 0),
    GAME_FUNC(char_sound_once, 0x15060A9C, 0),
    GAME_FUNC(char_sound_once_volume, 0x15060B04, 0),
    GAME_FUNC(char_voice_sound, 0x15060B70, 0),
};
} // namespace

extern const FunctionTable character_sound_functions = functions;

} // namespace game
