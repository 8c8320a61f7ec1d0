// Follow-up animation cues: the next animation of the current character,
// started through the character core's char_set_animation.
#include "game/char_behaviours/command_setters.h"
#include "game/kit.h"
#include "game/characters/idle_actions.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;

namespace {

constexpr float step_speed = 1.2f;  // bits 0x3F99999A
constexpr uint32_t retry_anim = 394;
// Both markers must be tested before set_animation is called, since it masks the number to 16 bits
// and would turn 0xFFFFFFFE into animation 0xFFFE.
constexpr uint32_t no_follow_up = 0xFFFFFFFF, hit_instead = 0xFFFFFFFE;

// The follow-up of the current animation (a number, none, or one hit);
// rows that read the PlayerState set needs_player.
uint32_t follow_up_of(uint8_t* rdram, uint32_t anim, vaddr p, bool& needs_player) {
    needs_player = false;
    // A missing PlayerState also yields hit_instead here, but needs_player lets func_15072B44
    // return before acting on it.
    auto first_person = [&](uint32_t continuing) {
        needs_player = true;
        return p != 0 && load(rdram, p, ps::first_person) != 0 ? continuing : hit_instead;
    };
    switch (anim) {
    case 53: case 63: return 58;
    case 190: return 191;
    // With flag 0x2000 set the animation has no follow-up; otherwise it goes on to 191, as 190
    // does.
    case 193:
        needs_player = true;
        return p != 0 && (load(rdram, p, ps::pstate_flags) & 0x2000) != 0 ? no_follow_up : 191;
    case 253: return 254;
    // This animation follows itself, so the cue restarts it.
    case 266: return 266;
    case 268: return first_person(266);
    case 300: case 322: return 301;
    case 312: return 62;
    case 342: return first_person(343);
    case 359: return first_person(357);
    case 373: case 374: return 375;
    case 461: case 463: return 462;
    case 470: return 471;
    case 471: return 472;
    // These rows form a ring: 623 steps up to 628, whose own row leads back to 623.
    case 623: case 624: case 625: case 626: case 627: return anim + 1;
    case 628: return 623;
    default: return no_follow_up;
    }
}

} // namespace

// The low byte of the word is the start position and the next byte the animation, so 0x2C05 plays
// animation 44 from 5. Animations above 255 cannot be named this way.
RECOMP_FUNC void func_15071E58(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const uint32_t w = word(rdram);
    const float start = static_cast<float>(w & 0xFF);
    // The start position is also left in the behaviour frame as the event's result, besides being
    // passed to the animation.
    write_f32(rdram, behaviour_frame::anim_event_result, start);
    store(rdram, c, chr::step_anim, (w >> 8) & 0xFF);
    set_animation(rdram, ctx, c, load(rdram, c, chr::step_anim), step_speed, 3.0f, start);
}

RECOMP_FUNC void func_15071ED4(uint8_t* rdram, recomp_context* ctx) {
    set_animation(rdram, ctx, current(rdram), 89, 1.0f, 3.0f);
}
RECOMP_FUNC void func_15071F14(uint8_t* rdram, recomp_context* ctx) {
    set_animation(rdram, ctx, current(rdram), 36, 1.0f, 3.0f);
}
RECOMP_FUNC void func_15072968(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    set_animation(rdram, ctx, c, 44, 1.5f, 12.0f);
    store(rdram, c, chr::control_lock, 25);
}
RECOMP_FUNC void func_15072AF8(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    // The next number is kept to 16 bits, so 0xFFFF would wrap to 0.
    set_animation(rdram, ctx, c, (load(rdram, c, cr::anim_id) + 1u) & 0xFFFF, 1.0f, 6.0f);
}

RECOMP_FUNC void func_15072A7C(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const vaddr p = player_state_of(rdram, c);
    // Characters without a PlayerState have no try counter, so nothing happens and no random
    // number is drawn.
    if (p == 0) return;
    const uint8_t tries = static_cast<uint8_t>(load(rdram, p, ps::anim_try_count) + 1);
    store(rdram, p, ps::anim_try_count, tries);
    // The draw is 0 to 7, so a count of 1 succeeds one time in eight, 4 half the time, and 8 or
    // more on each try. The count is not reset here.
    if ((fn::rand_u32(rdram, ctx) & 7) < tries) set_animation(rdram, ctx, c, retry_anim, 1.0f, 4.0f);
}

RECOMP_FUNC void func_15072B44(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const vaddr p = player_state_of(rdram, c);
    bool needs_player = false;
    const uint32_t next = follow_up_of(rdram, load(rdram, c, cr::anim_id), p, needs_player);
    // This check follows the lookup because only the lookup knows whether the row depends on a
    // player; other rows work for any character.
    if (needs_player && p == 0) return;  // those rows are a player's
    if (next == hit_instead) fn::func_1507F640(rdram, ctx);
    else if (next != no_follow_up) set_animation(rdram, ctx, c, next, 1.0f, 4.0f);
}

namespace {
// The macro turns each entry of GAME_FOLLOW_UPS into a table row, so the list is the single place
// to add a function and its address.
#define GAME_FOLLOW_UP_ROW(name, address) GAME_FUNC(name, address, 0),
const GameFunction functions[] = {GAME_FOLLOW_UPS(GAME_FOLLOW_UP_ROW)};
#undef GAME_FOLLOW_UP_ROW
} // namespace

extern const FunctionTable follow_up_animation_functions = functions;

} // namespace game
