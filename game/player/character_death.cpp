// Deaths of characters: the per-frame check, the death the type's flags
// choose, the kind routines of dead bodies, and a player's fall to death.
#include "game/characters/anim_state.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/player/character_death.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/behaviours/block4/aim_beams.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/attacks.h"
#include "game/characters/character_life.h"
#include "game/characters/character_sounds.h"
#include "game/characters/player_life.h"
#include "game/characters/visibility.h"
#include "game/lights/quad_effects.h"

namespace game {

namespace {

namespace cr = character_record;
namespace ps = player_state;
namespace df = death_flag;
using namespace character_death_data;

// Takes a character whose life is 0 to its removal, or to a kind that leaves the body in the
// world. char_check_dead decides when and char_die decides how, while the setters it calls write a
// new class_word and zero the body's sizes. Separate update routines then count, sink or wait for
// an animation before they remove the character. The player has its own path: player_die_fall
// primes fall_steps, and player_update_shrink_death runs that counter up and marks the slot as
// out. Arguments arrive in r4 and r5, results leave in r2, and all state lives in rdram.
constexpr vaddr frame_ticks8 = 0x800BE9A0;
constexpr vaddr frame_time = 0x800BE9A4;
constexpr vaddr frame_ticks = 0x800BE9E4;
constexpr vaddr room_marks = 0x800D2110;  // word: a u16 per room placement

// Kind words the deaths move a character on to.
constexpr uint32_t kind_out = 5, kind_fading = 8, kind_remains = 13, kind_lingering = 39, kind_falling = 41, kind_42 = 42;

// A type without an info record gives 0, so such a character dies only when its move_countdown is
// 0, and char_die then simply removes it.
uint8_t death_flags_of(uint8_t* rdram, vaddr c) {
    const vaddr info = char_type_info_of(rdram, load(rdram, c, cr::type));
    return info != 0 ? load(rdram, info, char_type_info::death_flags) : 0;
}

void remove(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t mode) {
    fn::char_remove(rdram, ctx, into(c), mode);
}

// Shared by the fading, remains and lingering deaths and by the end of the shrinking death.
void clear_sizes(uint8_t* rdram, vaddr c) {
    store(rdram, c, cr::bounds_radius, 0);
    store(rdram, c, cr::bounds_height, 0);
}

// A dead body keeps facing its yaw and is marked as lying.
void hold_body(uint8_t* rdram, vaddr c) {
    // Yaw counts 65536 to the full circle and facing is in degrees, a quarter turn ahead. The
    // int16 cast wraps the sum to -180 up to just under 180: yaw 0 gives 90, yaw 0x4000 gives
    // -180.
    store(rdram, c, cr::facing,
          static_cast<float>(static_cast<int16_t>(load(rdram, c, cr::yaw) + 0x4000)) * 360.0f / 65536.0f);
    store(rdram, c, cr::flags, load(rdram, c, cr::flags) | 0x01000000);
}

} // namespace

// Returns 0 while the character lives or its death has to wait, 1 when it was removed for having
// no type, and otherwise whatever char_die returns.
RECOMP_FUNC void char_check_dead(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    ctx->r2 = 0;
    if (load(rdram, c, cr::life) != 0) return;
    if (load(rdram, c, cr::type) == cr::no_type) {
        remove(rdram, ctx, c, 1);
        ctx->r2 = 1;
        return;
    }
    const uint8_t f = death_flags_of(rdram, c);
    // A type with at_once dies on the first check, and one with on_floor as soon as floor_dist is
    // exactly 0. A move_countdown of 0 lets any type die, even one still in the air.
    if ((f & df::at_once) || ((f & df::on_floor) && load(rdram, c, cr::floor_dist) == 0.0f) || load(rdram, c, cr::move_countdown) == 0) {
        ctx->r2 = reg_of(fn::char_die(rdram, ctx, into(c)));
    }
}

// Returns 0 when a knockback has to play first and 1 when the death has been dealt with.
RECOMP_FUNC void char_die(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    ctx->r2 = 1;
    if (load(rdram, c, cr::type) == cr::no_type) {
        remove(rdram, ctx, c, 1);
        ctx->r2 = 1;
        return;
    }
    const uint8_t f = death_flags_of(rdram, c);
    const uint8_t knock = load(rdram, c, cr::pending_action);
    // A pending action from 1 to 239 puts the death off: nothing below runs, and the character
    // keeps its class_word until a later call gets past this test.
    if (knock >= 1 && knock <= 239) {
        fn::char_start_knockback(rdram, ctx, into(c), 9u);
        ctx->r2 = 0;
        return;
    }
    // Only 0 and 240 to 255 get this far, and the latter skip the effect. It appears 50 units
    // above the character, at coordinates cut to whole numbers.
    if (knock == 0 && (f & df::raised_effect)) {
        const int32_t x = static_cast<int32_t>(load(rdram, c, cr::pos[0]));
        const int32_t y = static_cast<int32_t>(load(rdram, c, cr::pos[1]) + 50.0f);
        const int32_t z = static_cast<int32_t>(load(rdram, c, cr::pos[2]));
        fn::effect_class13_create(rdram, ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                  static_cast<uint32_t>(z), 0.5f, 255u, 0u);
    }
    // Starting at 0 means a type without its own routine ends in plain removal. The routine runs
    // whichever flag is set, but its result counts only if none of the four flags tested below
    // applies: 1 leaves remains, 0 removes, and other values leave the character as it is.
    uint32_t r = 0;
    if (f & df::type_routine) r = U32(fn::func_1507D754(rdram, ctx, into(c)));
    // The first matching flag wins, so the order of these tests is the priority when a type has
    // several.
    if (f & df::kind_42) {
        store(rdram, c, cr::class_word, kind_42);
    } else if (f & df::lingering) {
        fn::char_set_lingering(rdram, ctx, into(c), uint32_t{lingering_ticks});
    } else if (f & df::fading_body) {
        fn::char_set_fading_body(rdram, ctx, into(c));
    } else if (f & df::stamp_placement) {
        const vaddr marks = read_u32(rdram, room_marks);
        // Read before the removal below. Each placement owns two bytes, so placement 3 is stamped
        // at marks + 6; 255 has no entry and is skipped.
        const uint8_t placement = load(rdram, c, cr::placement);
        if (marks != 0 && placement != 255) write_u16(rdram, marks + 2 * placement, placement_stamp);
        remove(rdram, ctx, c, 1);
    } else if (r == 1) {
        fn::char_set_remains(rdram, ctx, into(c));
    } else if (r == 0) {
        remove(rdram, ctx, c, 1);
    }
    // The calls above return through r2 as well, so the result is set again here.
    ctx->r2 = 1;
}

RECOMP_FUNC void char_set_fading_body(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    store(rdram, c, cr::class_word, kind_fading);
    clear_sizes(rdram, c);
    fn::char_fade(rdram, ctx, into(c), 6u, 0u, 0u, 0u);
}

RECOMP_FUNC void char_set_remains(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    store(rdram, c, cr::class_word, kind_remains);
    clear_sizes(rdram, c);
}

RECOMP_FUNC void char_set_lingering(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Both arguments are taken out of ctx before the animation call, which passes its own through
    // the same registers.
    const uint16_t t = static_cast<uint16_t>(U32(ctx->r5));
    store(rdram, c, cr::class_word, kind_lingering);
    // Sets the animation the character already has again, with all its float parameters at 0.
    fn::char_set_animation(rdram, ctx, into(c), uint32_t{load(rdram, c, cr::anim_id)}, 0.0f, 0.0f, 0.0f, 0.0f, 0u);
    clear_sizes(rdram, c);
    store(rdram, c, cr::move_timer, t);
}

RECOMP_FUNC void char_update_lingering(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    hold_body(rdram, c);
    const uint16_t timer = load(rdram, c, cr::move_timer);
    // The strict comparison keeps the timer above 0 until the last step. With 2 ticks per update,
    // 5 goes to 3, then 1, then 0.
    if (read_u8(rdram, frame_ticks8) < timer) {
        store(rdram, c, cr::move_timer, static_cast<uint16_t>(timer - read_s32(rdram, frame_ticks)));
        return;
    }
    // Once at 0 the timer stays there, so every later update gets here and tests joints again.
    store(rdram, c, cr::move_timer, 0);
    // A body with a model stays until a new character evicts it.
    if (load(rdram, c, cr::joints) == 0) remove(rdram, ctx, c, 1);
}

RECOMP_FUNC void char_update_sinking(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    hold_body(rdram, c);
    const float y = load(rdram, c, cr::pos[1]) - read_f32(rdram, frame_time);
    store(rdram, c, cr::pos[1], y);
    // With floor_y and the starting height at 0 and a frame_time of 1, the body is removed on the
    // 101st update, since exactly -100 does not yet count.
    if (y < load(rdram, c, cr::floor_y) - 100.0f) remove(rdram, ctx, c, 0);
}

// Skips everything char_die does: no knockback, effect, type routine or remains.
RECOMP_FUNC void char_remove_if_dead(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (load(rdram, c, cr::life) == 0) remove(rdram, ctx, c, 1);
}

RECOMP_FUNC void char_update_count_remove(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Counts calls, not ticks, in a byte that nothing here resets. From 0, the 31st call removes
    // the character.
    const uint8_t count = static_cast<uint8_t>(load(rdram, c, cr::player_ground_frames) + 1);
    store(rdram, c, cr::player_ground_frames, count);
    if (count >= 31) remove(rdram, ctx, c, 1);
}

RECOMP_FUNC void char_update_remove_at_anim_end(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr anim = load(rdram, c, cr::anim_state);
    // The last frame is frame_count - 1, so a 20-frame animation ends at frame 19. A character
    // without an animation state is left alone.
    if (anim != 0 && load(rdram, anim, anim_state::frame) >= load(rdram, anim, anim_state::frame_count) - 1.0f) remove(rdram, ctx, c, 0);
}

RECOMP_FUNC void player_die_fall(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (!(load(rdram, c, cr::zone_off_mask) & 0x1000)) {
        StackFrame frame(rdram, ctx, 0x20);
        // The sound word sits in the game's own memory because the resolver takes its address; it
        // is read back afterwards so that any change made there is used.
        const vaddr word = frame.at(0x18);
        write_u32(rdram, word, 0x002007E4);
        if (fn::char_sound_resolve(rdram, ctx, into(c), into(word), 1u) != 0) {
            fn::char_effect_sound(rdram, ctx, read_u32(rdram, word), into(c));
        }
    }
    // player_update_shrink_death adds ticks to this counter and finishes at 141, so 100 leaves 41
    // ticks: 21 updates at 2 ticks each.
    if (const vaddr state = load(rdram, c, cr::player_state)) store(rdram, state, ps::fall_steps, 100);
    fn::char_fade(rdram, ctx, into(c), 2u, 0u, 6u, 0u);
    store(rdram, c, cr::landing_marker, 200);
    store(rdram, c, cr::landing_stance, 200);
    store(rdram, c, cr::class_word, kind_falling);
    // The fall is measured from a fixed reference height, not from where the player is now.
    store(rdram, c, cr::fall_start_y, read_f32(rdram, fall_height_reference));
    store(rdram, c, cr::gravity, 0.0f);
    store(rdram, c, cr::speed_y, 0.0f);
    store(rdram, c, cr::speed, 0.0f);
    fn::func_1507CD64(rdram, ctx, into(c), 9u);
}

RECOMP_FUNC void player_update_shrink_death(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr state = load(rdram, c, cr::player_state);
    // A character without player state has no counter, so it starts at the limit and finishes at
    // once.
    uint8_t count = 141;
    if (state != 0) {
        count = static_cast<uint8_t>(load(rdram, state, ps::fall_steps) + read_u8(rdram, frame_ticks8));
        store(rdram, state, ps::fall_steps, count);
    }
    if (count >= 141) {
        const uint32_t slot = slot_of_character(c);
        // The mask has one bit per slot in 16 bits, so slot 2 sets 0x0004 and slots from 16 up set
        // nothing.
        if (slot < 16) write_u16(rdram, player_out_mask, read_u16(rdram, player_out_mask) | static_cast<uint16_t>(1u << slot));
        store(rdram, c, cr::flags, load(rdram, c, cr::flags) | 0x200);
        store(rdram, c, cr::hit_immunity, 255);
        store(rdram, c, cr::action_hold, 255);
        store(rdram, c, cr::landing_marker, 255);
        clear_sizes(rdram, c);
        store(rdram, c, cr::alpha, 0);
        store(rdram, c, cr::life, 0);
        store(rdram, c, cr::class_word, kind_out);
        store(rdram, c, cr::speed, 0.0f);
        store(rdram, c, cr::speed_y, 0.0f);
        store(rdram, c, cr::gravity, 0.0f);
        return;
    }
    // Applied once per update whatever the tick count, so the scale compounds: after three updates
    // it is k * k * k of the start.
    const float k = read_f32(rdram, shrink_factor);
    store(rdram, c, cr::scale_x, load(rdram, c, cr::scale_x) * k);
    store(rdram, c, cr::scale_y, load(rdram, c, cr::scale_y) * k);
    store(rdram, c, cr::speed, load(rdram, c, cr::speed) * k);
    store(rdram, c, cr::life, 0);
}

// The character goes last, so it still exists while the message about p is sent.
RECOMP_FUNC void char_remove_with_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), p = U32(ctx->r5);
    if (const vaddr state = load(rdram, p, cr::player_state)) store(rdram, state, ps::action_phase, 0);
    fn::broadcast_message4_code26(rdram, ctx, ptr(p));
    remove(rdram, ctx, c, 0);
}

namespace {
// A routine that is to be in the exported table needs its own row here, with its address in the
// game.
const GameFunction functions[] = {
    GAME_FUNC(char_remove_if_dead, 0x15052464, 0),
    GAME_FUNC(char_die, 0x15053430, 0),
    GAME_FUNC(char_check_dead, 0x150535F4, 0),
    GAME_FUNC(char_set_fading_body, 0x15053694, 0),
    GAME_FUNC(char_set_remains, 0x150536D0, 0),
    GAME_FUNC(char_update_count_remove, 0x15053894, 0),
    GAME_FUNC(char_update_remove_at_anim_end, 0x15054A0C, 0),
    GAME_FUNC(char_remove_with_message, 0x15054A5C, 0),
    GAME_FUNC(char_set_lingering, 0x15055B0C, 0),
    GAME_FUNC(char_update_lingering, 0x15055B64, 0),
    GAME_FUNC(char_update_sinking, 0x15055BF8, 0),
    GAME_FUNC(player_die_fall, 0x15055C88, 0),
    GAME_FUNC(player_update_shrink_death, 0x15055D48, 0),
};
} // namespace

// extern is spelled out because a const at namespace scope otherwise has internal linkage.
extern const FunctionTable character_death_functions = functions;

} // namespace game
