/*
 * Steps a creature that the first character record can ride. While the ridden flag is set it
 * counts steps and steers toward the rider's heading; once the flag is missing it plays the
 * dismount cue after a long ride and resets the count. Turning, movement and the position deltas
 * follow in that order.
 */
#include "game/behaviours/block3/ridden_creature.h"

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/characters/motion.h"
#include "game/characters/turning.h"
#include "game/modes/scene_player.h"
#include "game/player/character_death.h"
#include "game/char_behaviours/sound_cues.h"

namespace game {

namespace cr = character_record;
using namespace ridden_creature_data;

namespace {

constexpr uint32_t ridden = 0x87;        // byte, set by the rider's control each frame
constexpr uint32_t ride_counter = 0x83;  // byte, character steps
constexpr uint32_t delta_x = 0xBC, delta_z = 0x148;
constexpr uint8_t turn_mode = 4, held_mode = 2;
constexpr uint8_t never_steered = 3, held_kind = 2;

} // namespace

RECOMP_FUNC void ridden_creature_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr rider = character_data::character_records;
    store(rdram, c, cr::buoyancy, 15);
    store(rdram, c, cr::turn_enable, 10);
    uint8_t counter = read_u8(rdram, c + ride_counter);
    if (read_u8(rdram, c + ridden) != 0) {
        // The count stops growing once it reaches 100, which keeps the byte from wrapping: 99 plus
        // 2 steps gives 101 and stays there.
        if (counter < 100) counter = static_cast<uint8_t>(counter + read_u8(rdram, frame_steps));
        write_u8(rdram, c + ride_counter, counter);
        const uint8_t kind = load(rdram, c, cr::shape_selector);
        if (counter >= 5 && kind != never_steered) {
            store(rdram, c, cr::move_script, 0);
            // The held kind gets a mode that skips the turning block below.
            store(rdram, c, cr::default_key, kind == held_kind ? held_mode : turn_mode);
            store(rdram, c, cr::heading_target, load(rdram, rider, cr::heading));
        }
    } else {
        if (counter >= 61) {
            write_u32(rdram, current_command_word, dismount_cue);
            // current_char names the rider just for this cue and must be set back to the creature
            // for the code after it.
            write_u32(rdram, current_char, rider);
            fn::char_effect_cue_300_1800(rdram, ctx, 0);
            write_u32(rdram, current_char, c);
        }
        write_u8(rdram, c + ride_counter, 0);
    }
    if (load(rdram, c, cr::default_key) == turn_mode) {
        // With no count, the target becomes the creature's own heading, so it stops turning toward
        // an old one.
        if (read_u8(rdram, c + ride_counter) == 0) store(rdram, c, cr::heading_target, load(rdram, c, cr::heading));
        fn::char_turn_towards(rdram, ctx, into(c), 3u, uint32_t{load(rdram, c, cr::heading_target)});
    }
    // Cleared each step, so the rider has to set it again or the next step counts as a dismount.
    write_u8(rdram, c + ridden, 0);
    if (load(rdram, c, cr::action_hold) == 0) fn::char_run_move(rdram, ctx, into(c));
    else fn::char_hold_step(rdram, ctx, into(c));
    // Adds a quarter turn and wraps to 16 bits: 0x6000 becomes -24576, which the factor 360 /
    // 65536 turns into -135 degrees.
    const int16_t yaw = static_cast<int16_t>(load(rdram, c, cr::yaw) + 0x4000);
    store(rdram, c, cr::facing, static_cast<float>(yaw) * 0.0054931640625f);
    fn::char_step(rdram, ctx, into(c));
    write_f32(rdram, c + delta_x, load(rdram, c, cr::pos[0]) - load(rdram, c, cr::prev_pos[0]));
    write_f32(rdram, c + delta_z, load(rdram, c, cr::pos[2]) - load(rdram, c, cr::prev_pos[2]));
    if (fn::char_check_dead(rdram, ctx, into(c)) == 0) fn::scene_char_place(rdram, ctx, into(c), 0u, 0xFFFFFFFFu);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(ridden_creature_update, 0x150E0BE0, 0),
};
} // namespace

extern const FunctionTable ridden_creature_functions = functions;

} // namespace game
