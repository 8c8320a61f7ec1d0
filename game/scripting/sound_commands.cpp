// Sound, music and speech commands. A random sound picks among 1 to 32
// consecutive ids; a range outside that plays nothing.
#include "game/scripting/sound_commands.h"

#include <optional>

#include "game/characters/character_record.h"
#include "game/framework/room_data.h"
#include "dispatch_kit.h"
#include "game/kit.h"
#include "game/audio/character_sounds.h"
#include "game/audio/listeners.h"
#include "game/audio/music_tracks.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/audio/speech.h"
#include "game/behaviours/block4/site_sounds.h"
#include "game/dialogue/speech.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/leaf_maths.h"

namespace game {

using namespace sound_commands;

namespace {

using dispatch::Block;
using dispatch::light_message;
using dispatch::placed_character;

// The script's form of a sound handle has the 16-bit handle on top and handle_word below. Handle
// 0x12 becomes 0x00120000 | handle_word. A handle of 0 stays plain 0, so a script can tell that
// nothing played. The stop and follow commands shift right by 16 to get the handle back.
int32_t packed(gpr handle) {
    const uint32_t h = U32(handle) & 0xFFFF;
    return h != 0 ? S32((h << 16) | handle_word) : 0;
}

// The number of ids first..last, when it is 1 to 32.
std::optional<uint32_t> random_count(uint32_t first, uint32_t last) {
    // Computed in 64 bits so that extreme ids can't overflow. Both ends count: 10 to 13 gives 4. A
    // last id below the first gives 0 or less and is refused.
    const int64_t n = int64_t{S32(last)} - S32(first) + 1;
    if (n < 1 || n > max_random_ids) return std::nullopt;
    return static_cast<uint32_t>(n);
}

// Drops the fraction towards zero, so -2.7 becomes -2.
uint32_t coordinate(uint8_t* rdram, vaddr c, uint32_t offset) { return U32(trunc_w_s(read_f32(rdram, c + offset))); }

// Numbers count from the first argument. The first four are in r4 to r7, so the routines below use
// this from 4 upwards.
uint32_t arg(recomp_context* ctx, uint8_t* rdram, unsigned n) { return arg_word(rdram, ctx, n); }

// Each id of the range once before any repeats: the mask holds the ids not
// played yet and goes back to the script.
uint32_t char_random(uint8_t* rdram, recomp_context* ctx, uint32_t first, uint32_t last, uint32_t mask, uint32_t volume,
                     uint32_t placement, uint32_t near, uint32_t far) {
    const vaddr c = placed_character(rdram, ctx, placement);
    const auto n = random_count(first, last);
    // A missing character, a bad range or an effect still playing returns the mask unchanged, so
    // the script doesn't lose its place in the cycle.
    if (c == 0 || !n || fn::sound_character_effect_active(rdram, ctx, into(c)) != 0) return mask;
    // Five ids give 0x1F. The full 32 need their own case because shifting a 32-bit value by 32 is
    // undefined.
    const uint32_t all = *n == 32 ? 0xFFFFFFFFu : (1u << *n) - 1;
    // A mask with none of the range's ids left starts a fresh cycle, as an empty one does.
    if ((mask & all) == 0) mask = all;
    uint32_t k = 0;
    do {
        // Draws until it hits an id whose bit is still set. The loop depends on the refill above:
        // with at least one bit of the range set, some draw can succeed. With five ids and a mask
        // of 0x04, it repeats until k is 2.
        k = U32(fn::rand_u32(rdram, ctx)) % *n;
    } while ((mask >> k & 1) == 0);
    // The id is struck off when the play call reports success. Otherwise its bit stays and the id
    // can be drawn again later.
    if (fn::sound_play_character_effect(rdram, ctx, (first + k) & 0xFFFF, into(c), volume, near, far) != 0) {
        mask &= ~(1u << k);
    }
    return mask;
}

int32_t music(uint8_t* rdram, recomp_context* ctx, uint32_t track, int32_t sub, const Block& b) {
    // The word count tells whether a command's optional last word was given. When it wasn't, a
    // default stands in and the block isn't read there.
    const int32_t count = dispatch::arg_count(rdram);
    switch (sub) {
    // Commands whose call result isn't used report 1, while subs 3 and 4 hand the call's own
    // result to the script. An unknown sub gives 0.
    case 0: fn::music_crossfade(rdram, ctx, track, b.u(1), b.u(2)); return 1;
    case 1: fn::music_stop(rdram, ctx, track, b.u(1)); return 1;
    case 2:
    case 5: fn::music_set_track_param(rdram, ctx, track, b.u(1), sub == 5 ? 1u : 0u); return 1;
    case 3: return S32(fn::music_set_volume(rdram, ctx, track, b.u(1), b.u(2), count == 5 ? b.u(3) : 60u));
    case 4:
        // Without the optional word the destination is the track itself.
        return S32(fn::music_goto_marker(rdram, ctx, track, b.u(1), b.u(2), count == 5 ? b.u(3) & 0xFFF : track));
    case 6: fn::music_pause_track(rdram, ctx, track, count == 3 ? b.u(1) : 1u); return 1;
    default: return 0;
    }
}

// Sub-command 0 of the sound dispatcher: a random sound of ids code..w1,
// addressed by the kind of w4.
int32_t random_sound(uint8_t* rdram, recomp_context* ctx, uint32_t code, const Block& b) {
    // The word at 4 holds a kind in its top four bits and a target number in the low twelve:
    // 0x3012 means the dbobj with id 0x012.
    const uint32_t last = b.u(1) & 0xFFF, target = b.u(4) & 0xFFF;
    switch (b.u(4) & 0xF000) {
    case 0x2000:
        // The result is the mask of ids not played yet, not a handle. The script must pass it back
        // as word 2 next time to keep the cycle going.
        return S32(fn::script_sound_char_random(rdram, ctx, code, last, b.u(2), b.u(3), target, b.u(5), b.u(6)));
    case 0x3000: fn::script_sound_dbobj_random(rdram, ctx, code, last, b.u(3), target, b.u(5), b.u(6)); return 0;
    case 0x4000: return S32(fn::script_sound_entity_random(rdram, ctx, code, last, b.u(3), target, b.u(5)));
    // Any other kind plays without a target, and this is the one branch that gives a packed
    // handle.
    default: return packed(fn::script_sound_random(rdram, ctx, code, last, b.u(3)));
    }
}

int32_t sound(uint8_t* rdram, recomp_context* ctx, uint32_t code, const Block& b) {
    const int32_t count = dispatch::arg_count(rdram);
    // A single word means a bare sound id, so this test has to come before the switch, which takes
    // the block's word 0 as a sub-command.
    if (count == 1) return packed(fn::script_sound_play(rdram, ctx, code, full_volume, 0u, centre));
    switch (b.w(0)) {
    case 0: return random_sound(rdram, ctx, code, b);
    case 1:
        // Trailing words are optional: the third argument needs four words or more, and a pan is
        // read when there are exactly five. Otherwise 0 and centre are used.
        return packed(fn::script_sound_play(rdram, ctx, code, b.u(1), count >= 4 ? b.u(2) : 0u,
                                            count == 5 ? b.u(3) : centre));
    case 2:
        fn::script_sound_char_effect(rdram, ctx, code & 0xFFF, b.u(1), b.u(2) & 0xFFF, b.u(3), b.u(4),
                                     count >= 7 && b.w(5) != 0 ? 1u : 0u);
        return 0;
    case 3: return packed(fn::script_sound_at_char(rdram, ctx, code, b.u(2) & 0xFFF, b.u(1), b.u(3), b.u(4)));
    case 4:
        fn::char_sound_loop_effect(rdram, ctx, code, b.u(2) & 0xFFF, b.u(1), b.u(3), b.u(4));
        // No handle comes back from the loop call, so the script gets handle_word with an empty
        // upper half: not 0, but not the handle of a playing sound either.
        return S32(handle_word);
    default: return 0;
    }
}

} // namespace

RECOMP_FUNC void script_voice_command(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t code = U32(ctx->r4);
    const int32_t sub = S32(ctx->r5);
    const Block b{rdram, U32(ctx->r6)};
    const int32_t count = dispatch::arg_count(rdram);
    // The result tells whether the sub-command is known, not whether the voice call succeeded.
    switch (sub) {
    case 0: fn::sound_play_speech(rdram, ctx, code, count >= 3 ? b.u(1) : full_volume, centre); break;
    case 1: fn::voice_stream_set_volume(rdram, ctx, b.u(1), count == 4 ? b.u(2) : 0u); break;
    case 2: fn::voice_stream_stop(rdram, ctx); break;
    default: ctx->r2 = 0; return;
    }
    ctx->r2 = 1;
}

// contract: 3 words -> v0
RECOMP_FUNC void script_voice_query(uint8_t* rdram, recomp_context* ctx) {
    // Answers 1 when the query is 3 and the stream's state is exactly 1. Any other state or query
    // gives 0.
    ctx->r2 = S32(ctx->r5) == 3 && fn::voice_stream_get_state(rdram, ctx) == 1 ? 1 : 0;
}

RECOMP_FUNC void func_1509E730(uint8_t* rdram, recomp_context* ctx) {
    // The low twelve bits name the track, and higher bits in the script's word are dropped.
    const uint32_t track = U32(ctx->r4) & 0xFFF;
    const int32_t sub = S32(ctx->r5);
    ctx->r2 = music(rdram, ctx, track, sub, Block{rdram, U32(ctx->r6)});
}

// contract: 3 words -> v0
RECOMP_FUNC void script_music_query(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t code = U32(ctx->r4);
    const int32_t sub = S32(ctx->r5);
    // Queries 7 and 8 pass the called routine's answer straight on. Any other number gives 0.
    ctx->r2 = sub == 7   ? fn::music_track_active(rdram, ctx, code)
              : sub == 8 ? fn::music_track_slot_flags(rdram, ctx, code)
                         : 0;
}

RECOMP_FUNC void func_1509EFF0(uint8_t* rdram, recomp_context* ctx) {
    // Unlike the voice and music commands, this one gets no sub-command in a register: r5 is the
    // block, and its word 0 is the sub-command when more than one word was given.
    ctx->r2 = sound(rdram, ctx, U32(ctx->r4), Block{rdram, U32(ctx->r5)});
}

RECOMP_FUNC void script_sound_stop(uint8_t* rdram, recomp_context* ctx) {
    // The block's first word is a packed handle, and the shift recovers the number that sound_stop
    // takes. The result is 1 even when r4 is 0 and nothing is stopped.
    if (U32(ctx->r4) != 0) fn::sound_stop(rdram, ctx, read_u32(rdram, U32(ctx->r5)) >> 16);
    ctx->r2 = 1;
}

RECOMP_FUNC void script_char_sound_command(uint8_t* rdram, recomp_context* ctx) {
    const int32_t sub = S32(ctx->r5);
    const Block b{rdram, U32(ctx->r6)};
    switch (sub) {
    case 0:
    // Sub 0 passes 1 and stops the character's effect, while sub 1 passes 0 and stops its voice.
    case 1: fn::script_char_sound_stop(rdram, ctx, b.u(1) & 0xFFF, sub == 0 ? 1u : 0u); break;
    // Word 0 is a packed handle as returned by the sound command, so its upper half is the sound
    // to move.
    case 2: fn::script_sound_follow_char(rdram, ctx, read_u32(rdram, b.at) >> 16, b.u(1) & 0xFFF, b.u(2), b.u(3),
                                         b.u(4)); break;
    default: ctx->r2 = 0; return;
    }
    ctx->r2 = 1;
}

// contract: 3 words -> v0
RECOMP_FUNC void script_command_empty_a(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }
// contract: 3 words -> v0
RECOMP_FUNC void script_command_empty_b(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }

// contract: 3 words -> none
RECOMP_FUNC void script_halt_command(uint8_t* rdram, recomp_context* ctx) {
    fn::fatal_error_trap(rdram, ctx);
}

RECOMP_FUNC void script_sound_play(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t id = U32(ctx->r4), volume = U32(ctx->r5), fourth = U32(ctx->r6), pan = U32(ctx->r7);
    // The pan arrives in r7 but goes to sound_play ahead of the value from r6.
    ctx->r2 = reg_of(fn::sound_play(rdram, ctx, id, volume, pan, fourth, 0u));
}

RECOMP_FUNC void script_sound_random(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t first = U32(ctx->r4), last = U32(ctx->r5), volume = U32(ctx->r6);
    // Set before the range check, so a refused range returns 0, which packed also leaves as 0.
    ctx->r2 = 0;
    const auto n = random_count(first, last);
    if (!n) return;
    const uint32_t id = U32(fn::sound_random_id(rdram, ctx, first, *n));
    ctx->r2 = reg_of(fn::sound_play(rdram, ctx, id, volume, centre, 0u, 0u));
}

RECOMP_FUNC void script_sound_char_random(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t first = U32(ctx->r4), last = U32(ctx->r5), placement = arg(ctx, rdram, 4);
    const uint32_t mask = U32(ctx->r6), volume = U32(ctx->r7);
    // The near distance is a signed 16-bit number in the low half of its word: 0xFFFF is read as
    // -1. The far distance is used whole.
    const uint32_t near = U32(static_cast<int16_t>(arg(ctx, rdram, 5))), far = arg(ctx, rdram, 6);
    // A volume of 0x8000 or more, which includes a negative word seen as unsigned, stands for full
    // volume.
    ctx->r2 = char_random(rdram, ctx, first, last, mask, volume >= 0x8000 ? full_volume : volume, placement, near, far);
}

RECOMP_FUNC void script_sound_dbobj_random(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t first = U32(ctx->r4), last = U32(ctx->r5), volume = U32(ctx->r6), id = U32(ctx->r7);
    const uint32_t near = U32(static_cast<int16_t>(arg(ctx, rdram, 4))), far = arg(ctx, rdram, 5);
    const auto n = random_count(first, last);
    const vaddr o = U32(fn::dbobj_find(rdram, ctx, id));
    // Either a missing object or a bad range ends the command quietly. There is no result for the
    // script to test.
    if (o == 0 || !n) return;
    const uint32_t sound_id = U32(fn::sound_random_id(rdram, ctx, first, *n));
    fn::object_sound_update(rdram, ctx, into(o), sound_id, volume, near, far, 0u);
}

RECOMP_FUNC void script_sound_entity_random(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t first = U32(ctx->r4), last = U32(ctx->r5), volume = U32(ctx->r6), index = U32(ctx->r7);
    uint32_t near = arg(ctx, rdram, 4);
    ctx->r2 = 0;
    const auto n = random_count(first, last);
    const vaddr e = read_u32(rdram, room_data::entities) + index * room_data::entity_size;
    // The address is computed first but nothing is read through it until the index and the whole
    // record have been checked. The index is unsigned, so a negative one fails the count test.
    if (!n || index >= read_u32(rdram, room_data::entity_count) || !in_ram(e, room_data::entity_size)) return;
    const uint32_t far = U32(read_s16(rdram, e + 6));
    // The far distance comes from the entity's own record, and near is held below it: with far at
    // 500, a near of 800 becomes 499.
    if (near >= far) near = far - 1;
    const uint32_t id = U32(fn::sound_random_id(rdram, ctx, first, *n));
    ctx->r2 = reg_of(fn::sound_play_3d(rdram, ctx, id, volume & 0xFFFF, 0u, 0u, 0u, U32(read_s16(rdram, e)),
                                       U32(read_s16(rdram, e + 2)), U32(read_s16(rdram, e + 4)), near, far));
}

RECOMP_FUNC void script_sound_char_effect(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t id = U32(ctx->r4), volume = U32(ctx->r5), placement = U32(ctx->r6);
    const uint32_t near = U32(static_cast<int16_t>(U32(ctx->r7))), far = arg(ctx, rdram, 4), force = arg(ctx, rdram, 5);
    const vaddr c = placed_character(rdram, ctx, placement);
    if (c == 0) return;
    // One effect at a time for a character: while one is playing, a new one is dropped unless
    // force is set.
    if (force == 0 && fn::sound_character_effect_active(rdram, ctx, into(c)) != 0) return;
    fn::sound_play_character_effect(rdram, ctx, id & 0xFFFF, into(c), volume, near, far);
}

RECOMP_FUNC void script_sound_at_char(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t id = U32(ctx->r4), placement = U32(ctx->r5), volume = U32(ctx->r6), near = U32(ctx->r7);
    const uint32_t far = arg(ctx, rdram, 4);
    const vaddr c = placed_character(rdram, ctx, placement);
    ctx->r2 = 0;
    // Without the character there is no position to play at, and the result stays 0.
    if (c == 0) return;
    ctx->r2 = reg_of(fn::sound_play_3d(rdram, ctx, id, volume & 0xFFFF, 0u, 0u, 0u, coordinate(rdram, c, 0x14),
                                       coordinate(rdram, c, 0x18), coordinate(rdram, c, 0x1C), near, far));
}

// Moves a sound that is already playing to the character's present position. It does so once per
// call, so a script has to repeat the command for the sound to keep following. Full volume is
// passed each time, and no result is returned.
RECOMP_FUNC void script_sound_follow_char(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t handle = U32(ctx->r4), placement = U32(ctx->r5), third = U32(static_cast<int16_t>(U32(ctx->r6)));
    const uint32_t near = U32(ctx->r7), far = arg(ctx, rdram, 4);
    const vaddr c = placed_character(rdram, ctx, placement);
    if (c == 0) return;
    fn::sound_update_position(rdram, ctx, handle & 0xFFFF, full_volume, third, 0u, 0u, coordinate(rdram, c, 0x14),
                              coordinate(rdram, c, 0x18), coordinate(rdram, c, 0x1C), near, far);
}

RECOMP_FUNC void script_char_sound_stop(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t placement = U32(ctx->r4);
    const int32_t slot = S32(ctx->r5);
    const vaddr c = placed_character(rdram, ctx, placement);
    if (c == 0) return;
    // Non-zero selects the character's effect and 0 its voice. The two are stopped separately, so
    // stopping one doesn't ask for the other to stop.
    if (slot != 0) {
        fn::sound_stop_character_effect(rdram, ctx, into(c));
    } else {
        fn::sound_stop_character_voice(rdram, ctx, into(c));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(script_voice_command, 0x1509E640, 0),
    GAME_FUNC(script_voice_query, 0x1509E6F0, 0),
    GAME_FUNC(func_1509E730, 0x1509E730, 0),
    GAME_FUNC(script_music_query, 0x1509E8A0, 0),
    GAME_FUNC(func_1509EFF0, 0x1509EFF0, 0),
    GAME_FUNC(script_sound_stop, 0x1509F248, 0),
    GAME_FUNC(script_char_sound_command, 0x1509F284, 0),
    GAME_FUNC(script_command_empty_a, 0x1509F33C, 0),
    GAME_FUNC(script_sound_char_random, 0x1509F354, 0),
    GAME_FUNC(script_sound_dbobj_random, 0x1509F47C, 0),
    GAME_FUNC(script_sound_entity_random, 0x1509F4E8, 0),
    GAME_FUNC(script_sound_random, 0x1509F5A8, 0),
    GAME_FUNC(script_sound_char_effect, 0x1509F5F4, 0),
    GAME_FUNC(script_char_sound_stop, 0x1509F660, 0),
    GAME_FUNC(script_sound_play, 0x1509F6B0, 0),
    GAME_FUNC(script_sound_at_char, 0x1509F6E8, 0),
    GAME_FUNC(script_sound_follow_char, 0x1509F77C, 0),
    GAME_FUNC(script_command_empty_b, 0x1509F800, 0),
    GAME_FUNC(script_halt_command, 0x1509F818, 0),
};
} // namespace

extern const FunctionTable sound_command_functions = functions;

} // namespace game
