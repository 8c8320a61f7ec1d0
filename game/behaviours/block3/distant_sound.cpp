/*
 * Plays a sound now and then for a character whose x and z lie far from zero. One cooldown byte at
 * a fixed address, shared by all callers, gates it: while nonzero, a call counts it down and
 * returns. At zero, a distance test, a pan taken from the listener and two random draws lead to
 * one of sounds 108 to 110.
 */
#include "game/behaviours/block3/room_scenery.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/setpieces/handler_fields.h"
#include "game/tables.h"
#include "game/audio/listeners.h"
#include "game/audio/sound_channels.h"
#include "game/gfx/leaf_maths.h"

namespace game {

RECOMP_FUNC void distant_char_ambient_sound(uint8_t* rdram, recomp_context* ctx) {
    namespace sd = block3_scenery_data;
    const vaddr r = character_of_slot(U32(ctx->r4));
    const uint8_t cooldown = read_u8(rdram, sd::ambient_sound_cooldown);
    if (cooldown != 0) {
        const int32_t ticks = read_s32(rdram, sd::frame_ticks);
        write_u8(rdram, sd::ambient_sound_cooldown, ticks < cooldown ? static_cast<uint8_t>(cooldown - ticks) : 0);
        return;
    }
    const float x = read_f32(rdram, r + 0x14), z = read_f32(rdram, r + 0x1C);
    const float x2 = x * x, z2 = z * z;
    // Summing fourth powers bounds a rounded square without a root: x = 10, z = 0 gives 10000, and
    // x = z = 10 gives 20000.
    if (!(x2 * x2 + z2 * z2 > read_f32(rdram, sd::distance_threshold))) return;
    StackFrame frame(rdram, ctx, 16);
    const vaddr out = frame.at(0);
    const int32_t y = setpieces::trunc(read_f32(rdram, r + 0x18));
    fn::sound_point_to_listener(rdram, ctx, 0, U32(y), 0, 0x7FFF, 20000, 19000, into(out), into(out + 4), into(out + 8));
    const uint32_t pan = (read_u32(rdram, out) + 128) & 0xFF;
    // Gives 128 to 255, which fits the byte; this draw comes before the one that picks the sound.
    write_u8(rdram, sd::ambient_sound_cooldown,
             static_cast<uint8_t>(128 + (U32(fn::rand_u32(rdram, ctx)) & 127)));
    const uint32_t sound = 108 + U32(fn::rand_u32(rdram, ctx)) % 3;
    fn::sound_play(rdram, ctx, sound, 24000, pan, 0, 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(distant_char_ambient_sound, 0x150F20F0, 0),
};
} // namespace

extern const FunctionTable distant_sound_functions = functions;

} // namespace game
