// The player's reaction to one hit: absorbed by the reaction playing, a
// death at no health, a hurt animation by held kind or state, or the next
// step of a hit sequence; and the short history of recent sequence kinds.
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/characters/idle_actions.h"
#include "game/frame.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/characters/anim_state.h"
#include "game/characters/player_life.h"
#include "game/gfx/leaf_maths.h"

namespace game {

namespace {

namespace cr = character_record;
namespace ps = player_state;
namespace cf = character_frame;
using namespace idle_data;

// Hurt animations by held kind; 0 none.
uint32_t held_kind_animation(uint8_t kind) {
    // Kinds without a case, among them 9, 22 and 35, give 0, which func_1507F640 reads as no
    // animation chosen yet, so they go on to its later choices.
    switch (kind) {
        case 2: case 19: return 62;
        case 12: return 189;
        case 18: return 266;
        case 20: case 63: return 249;
        case 21: return 226;
        case 24: case 65: return 197;
        case 25: case 64: return 271;
        case 33: return 290;
        case 34: return 346;
        case 36: return 339;
        case 37: return 216;
        case 38: return 375;
        case 45: case 46: return 431;
        case 55: return 499;
        case 56: return 479;
        case 57: return 490;
        case 58: return 506;
        case 59: return 545;
        default: return 0;
    }
}

void animate(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t anim, float rate, float blend) {
    fn::char_set_animation(rdram, ctx, into(c), anim, rate, blend, 0.0f, 0.0f, 0u);
}

// The history is five bytes, newest first. Copying runs from the far end so that no entry is
// overwritten before it has moved, and the oldest one drops out: 5,4,3,2,1 with 9 pushed becomes
// 9,5,4,3,2.
void push(uint8_t* rdram, vaddr history, uint8_t v) {
    for (uint32_t i = 4; i > 0; i--) write_u8(rdram, history + i, read_u8(rdram, history + i - 1));
    write_u8(rdram, history, v);
}

} // namespace

// Works on the global current character, not on an argument. The exits are tried in a fixed order,
// and each one that plays an animation returns at once, so moving a test changes which reaction
// wins.
RECOMP_FUNC void func_1507F640(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = read_u32(rdram, character_data::current_character);
    if (read_u8(rdram, cf::scene_running) == 1 || load(rdram, c, cr::sub_kind) == 4) return;
    if (static_cast<int32_t>(read_u8(rdram, character_data::current_slot)) >= read_s8(rdram, character_data::player_count)) return;
    const vaddr state = load(rdram, c, cr::player_state);
    if (state == 0) return;
    // Set before the exits below, so even an absorbed hit leaves the mark. player_state_tick
    // counts reaction_ticks only while the mark is 1 and otherwise clears the whole sequence.
    store(rdram, state, ps::reaction_mark, 1);
    if ((load(rdram, c, cr::idle_flags) & 0x20) || load(rdram, state, ps::death_phase) != 0) return;
    // The count comes from the hold byte of the last sequence step played. A hold of 2 swallows
    // the next two calls, each restarting reaction_ticks, and the third goes on to a new reaction.
    if (const uint8_t absorb = load(rdram, state, ps::reaction_absorb); absorb > 0) {
        store(rdram, state, ps::reaction_absorb, static_cast<uint8_t>(absorb - 1));
        store(rdram, state, ps::reaction_ticks, 0);
        return;
    }
    StackFrame frame(rdram, ctx, 0x40);
    if (load(rdram, c, cr::life) == 0) {
        fn::func_1507CD64(rdram, ctx, into(c), 0u);
        return;
    }
    // Only values from 250 up are reset; lower ones stay as they are.
    if (load(rdram, c, cr::landing_marker) >= 250) store(rdram, c, cr::landing_marker, 0);
    if (load(rdram, c, cr::jump_lock) == 255) store(rdram, c, cr::jump_lock, 0);
    store(rdram, c, cr::landing_stance, 0);
    store(rdram, c, cr::hover_mark, 0);
    store(rdram, c, cr::heading, load(rdram, c, cr::yaw));
    store(rdram, c, cr::landing_flags, load(rdram, c, cr::landing_flags) & ~0x01);
    // Bit 0 among these three is the one player_idle_step_effects raises for a step's effect bit
    // 1.
    store(rdram, c, cr::idle_flags, load(rdram, c, cr::idle_flags) & ~0x07);

    // A slide beats every choice below. Two random bits give 79 one time in four and 77 otherwise.
    if (load(rdram, state, ps::slide_state) != 0) {
        animate(rdram, ctx, c, (U32(fn::rand_u32(rdram, ctx)) & 3) == 0 ? 79 : 77, 1.0f, 4.0f);
        return;
    }
    const uint8_t k = load(rdram, state, ps::action_kind);
    // From here to the locomotion test each later match overwrites the earlier one, so the last
    // match wins. The rate is changed only by the wobble case: with wobble_timer and special_state
    // both set, animation 99 plays with blend 8 but still at rate 1.5.
    uint32_t anim = held_kind_animation(k);
    float rate = 1.0f, blend = 4.0f;
    // Kind 22 has no entry in the table above, so without the alternative set it stays at 0 here.
    if (load(rdram, state, ps::alt_anim_set) != 0 && k == 22) anim = 709;
    if (load(rdram, state, ps::movement_mode) == 2) anim = 5;
    if (load(rdram, state, ps::wobble_timer) != 0) {
        anim = 171;
        rate = 1.5f;
        blend = 8.0f;
    }
    if (load(rdram, state, ps::special_state) != 0) {
        anim = 99;
        blend = 8.0f;
    }
    const uint16_t locomotion = load(rdram, state, ps::locomotion_flags);
    // Bit 0x02 is tested first and wins when both bits are set.
    if (locomotion & 0x02) {
        anim = 107;
        blend = 8.0f;
    } else if (locomotion & 0x01) {
        anim = 175;
        blend = 8.0f;
    }
    if (anim != 0) {
        animate(rdram, ctx, c, anim, rate, blend);
        return;
    }
    // A link of 100 or more holds a character slot plus 100; player_stand_anim picks the pose from
    // that character's type.
    if (load(rdram, c, cr::link) >= 100) {
        fn::player_stand_anim(rdram, ctx, into(c));
        return;
    }
    // Kinds 35, 22 and 9 are let through because they have steps of their own further down; the
    // others get the plain standing animation and never start a sequence in multiplayer.
    if (read_u8(rdram, cf::multiplayer_active) != 0 && k != 35 && k != 22 && k != 9) {
        animate(rdram, ctx, c, 15, 1.0f, 3.0f);
        return;
    }
    // Nonzero means that no sequence is running or that the last one has just ended. Zero means
    // the step has already been advanced, and the code below only has to play it.
    if (fn::player_idle_step_next(rdram, ctx) != 0) {
        if (load(rdram, state, ps::aim_look) != 0 && load(rdram, state, ps::hit_sequence_kind) == 0) {
            switch (k) {
                case 3: animate(rdram, ctx, c, 44, 1.0f, 4.0f); return;
                case 9: animate(rdram, ctx, c, 127, 1.0f, 4.0f); return;
                case 22: animate(rdram, ctx, c, 189, 1.0f, 4.0f); return;
                case 35: animate(rdram, ctx, c, 357, 1.0f, 4.0f); return;
                default: fn::player_stand_anim(rdram, ctx, into(c)); return;
            }
        }
        // Stores a new hit_sequence_kind with step 0, which is why both fields are read only after
        // this call.
        fn::player_idle_choose(rdram, ctx);
    }
    const uint8_t kind = load(rdram, state, ps::hit_sequence_kind);
    // step_lists holds one pointer per kind, 4 bytes each, to a list of step numbers that ends
    // with a 0 byte.
    const vaddr list = read_u32(rdram, step_lists + 4 * kind);
    uint32_t n = list != 0 ? read_u8(rdram, list + load(rdram, state, ps::hit_sequence_step)) : 0;
    // Reached when the chosen action has no step to show. The held kind decides first, then a life
    // of 1; if nothing matches, n stays 0 and record 0 of the step table is played.
    if (n == 0) {
        if (k == 9) n = 58;
        else if (k == 22) n = 68;
        else if (k == 35) n = 66;
        else if (load(rdram, c, cr::life) == 1) n = 14;
        else if (load(rdram, state, ps::special_state) != 0) n = 37;
    }
    const vaddr record = steps + idle_step::size * n;
    // Rate and blend are stored as bytes and become floats by multiplying with units read from
    // memory.
    animate(rdram, ctx, c, read_u16(rdram, record + idle_step::animation),
            static_cast<float>(read_u8(rdram, record + idle_step::rate)) * read_f32(rdram, rate_unit),
            static_cast<float>(read_u8(rdram, record + idle_step::blend)) * read_f32(rdram, blend_unit));
    store(rdram, state, ps::reaction_mark, 1);
    // Sets how many of the following calls are swallowed before the next step may play.
    store(rdram, state, ps::reaction_absorb, read_u8(rdram, record + idle_step::hold));
}

RECOMP_FUNC void byte_history_push(uint8_t* rdram, recomp_context* ctx) {
    push(rdram, U32(ctx->r5), static_cast<uint8_t>(U32(ctx->r4)));
}

RECOMP_FUNC void player_hit_kind_push(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t v = static_cast<uint8_t>(U32(ctx->r4));
    const vaddr history = U32(ctx->r5);
    // Kinds 17 and 18 enter the history as a pair, so choosing one makes idle_candidates_filter
    // treat both as recent. Pushing 17 onto 5,4,3,2,1 leaves 18,17,5,4,3, which uses two of the
    // five places.
    fn::byte_history_push(rdram, ctx, uint32_t{v}, into(history));
    if (v == 17) fn::byte_history_push(rdram, ctx, 18u, into(history));
    if (v == 18) fn::byte_history_push(rdram, ctx, 17u, into(history));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(player_hit_kind_push, 0x1507EE58, 0),
    GAME_FUNC(byte_history_push, 0x1507EEB8, 0),
    GAME_FUNC(func_1507F640, 0x1507F640, 0),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern lets other files link to the
// table.
extern const FunctionTable hit_reaction_functions = functions;

} // namespace game
