// What scripted moves use of the character core: the limited heading turn,
// turning moves, the move animation, and linking (following an owner and
// latching onto a player).
#include <cmath>

#include "game/characters/anim_state.h"
#include "game/characters/motion.h"
#include "motion_calls.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/characters/turning.h"
#include "game/player/context_actions.h"

namespace game {

using namespace motion_data;
using namespace motion;
namespace ps = player_state;

namespace {

// A negative difference counts one short (its bitwise complement).
int32_t magnitude(int32_t d) { return d >= 0 ? d : ~d; }

// Starts the animation from frame 0 with the last two arguments at 0, so callers choose only its
// number, rate and blend.
void play(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t anim, float rate, float blend) {
    fn::char_set_animation(rdram, ctx, into(c), anim, rate, blend, 0.0f, 0.0f, 0u);
}

// The list's address is stored in front of the type's animation table, hence the subtraction. The
// result is 0 for a character without a type or a type without a table, so callers must test it
// before reading entries.
vaddr action_list(uint8_t* rdram, vaddr c) {
    const uint8_t type = load(rdram, c, cr::type);
    if (type == cr::no_type) return 0;
    const vaddr table = char_anim_table_of(rdram, type);
    return table != 0 ? read_u32(rdram, table - anim_entry::action_list) : 0;
}

// One row per carried type. char_follow_owner scans the rows by type and lets a match set the link
// mode, action code, variant and blend.
struct FollowRule {
    uint8_t type;
    // Copied to link_arg on each call, even while the rule is still waiting.
    uint32_t follow_mode;
    bool waits;           // no move or animation for the first 10 units of link time
    bool copies_frame;
    // A first entry of 0 means no animation selects action 36. For type 140, an owner playing 422
    // gives variant 1 and 423 gives variant 2.
    uint16_t anims[3];    // owner animations giving action 36, variant 1 and variant 2
    float blend;
};

// Linked types that ride their owner; any other type follows uncarried.
constexpr FollowRule follow_rules[] = {
    {87, 9, true, true, {276, 278, 279}, 5.0f},
    {140, 4, true, true, {0, 422, 423}, 5.0f},
    {168, 9, false, false, {0, 432, 433}, 5.0f},
    {169, 9, false, false, {0, 432, 433}, 5.0f},
    {94, 9, false, false, {0, 638, 646}, 16.0f},
};

} // namespace

// Turns the heading towards its target by at most the given step. The result is the high byte of
// the difference as it was before limiting and turning, so callers learn how far off the heading
// was, not how far it still is.
RECOMP_FUNC void char_turn_to_move_target(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    int32_t step = U32(ctx->r5) & 0xFFFF;
    const uint16_t heading = load(rdram, c, cr::heading);
    // The cast to 16 signed bits picks the shorter way round: from 0xF000 to 0x1000 gives +0x2000,
    // not -0xE000. The result would then be 0x20.
    int32_t d = static_cast<int16_t>(load(rdram, c, cr::heading_target) - heading);
    const int32_t before = magnitude(d);
    if (const uint16_t limit = load(rdram, c, cr::turn_change_limit)) {
        // The step may differ from the last one by at most a. With a limit of 256 and a frame_step
        // of 50, a is 128, so after a step of 512 the new one lies between 384 and 640, even if
        // the target has been reached.
        const int32_t a = (limit * frame_step(rdram)) / 100;
        const int32_t last = load(rdram, c, cr::last_heading_step);
        d = std::max<int32_t>(std::min<int32_t>(d, static_cast<int16_t>(last + a)), static_cast<int16_t>(last - a));
    }
    // Caps the step so it does not pass d. As negative differences count one short, d = -1 gives a
    // step of 0 and the heading rests one unit off.
    if (magnitude(d) < step) step = magnitude(d);
    // Bit 0 freezes the heading and the remembered step, but the caller still gets the difference.
    if ((load(rdram, c, cr::state_flags) & 1) == 0) {
        store(rdram, c, cr::heading, d < 0 ? heading - step : heading + step);
        store(rdram, c, cr::last_heading_step, d < 0 ? -step : step);
    }
    ctx->r2 = (before >> 8) & 0xFF;
}

// Chooses a turning animation from row t by turn size and side, then parks the script until it is
// over. Bytes 2 and 7 of a row are thresholds, and the animations sit in the pairs 3/4, 5/6 and
// 8/9.
RECOMP_FUNC void char_start_move(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t a = U32(ctx->r5) & 0xFF, t = U32(ctx->r6) & 0xFF;
    const vaddr entry = turn_move_table + 10 * t;
    // The thresholds are strict: a turn exactly at one takes the smaller size.
    uint32_t column = a > read_u8(rdram, entry + 7) ? 5 : a > read_u8(rdram, entry + 2) ? 2 : 0;
    // The side comes from the sign of the 16-bit difference, so this must run before
    // heading_target is overwritten below. A middle-sized turn with a positive difference gives 2
    // + 4 = column 6.
    column += (static_cast<uint16_t>(load(rdram, c, cr::heading_target) - load(rdram, c, cr::heading)) & 0x8000) ? 3 : 4;
    const uint8_t anim = read_u8(rdram, entry + column);
    // 0xFF marks a turn without an animation; script, mode and speed then stay as they were.
    if (anim == 0xFF) return;
    // The interrupted command runs again when the turning move ends.
    store(rdram, c, cr::move_script, load(rdram, c, cr::move_script) - 5);
    // A long wait, so that the rewound script does not go on at once.
    store(rdram, c, cr::move_timer, 20000);
    // Mode 13 makes char_move_anim_start use turning_rate and makes char_run_move hold the yaw.
    store(rdram, c, cr::move_mode, 13);
    // char_run_move aims heading_target anew only from a speed of 0.5 up, so 0 also protects the
    // target set below.
    store(rdram, c, cr::speed_target, 0.0f);
    // Clears bits 1 to 3, then sets bit 2 again; the other flags survive.
    store(rdram, c, cr::state_flags, (load(rdram, c, cr::state_flags) & ~0xEu) | 4);
    const uint16_t heading = load(rdram, c, cr::heading);
    store(rdram, c, cr::heading_target, heading);
    store(rdram, c, cr::yaw, heading);
    store(rdram, c, cr::anim_event_next, 0);
    store(rdram, c, cr::move_anim, anim);
}

// Picks a playback rate for the current move animation and starts it. idle_rate arrives as raw
// float bits and is used when the character is not really travelling.
RECOMP_FUNC void char_move_anim_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float idle_rate = bits_float(ctx->r5);
    StackFrame frame(rdram, ctx, 0x28);
    const uint8_t b = load(rdram, c, cr::move_anim_flags);
    // The low five flag bits extend the rate byte to 13 bits: flags 0x21 with a low byte of 0x10
    // give 0x110, or 272, before scaling.
    const float base = static_cast<float>(((b & 0x1F) << 8) + load(rdram, c, cr::move_rate_low)) * read_f32(rdram, move_rate_scale);
    const float speed = load(rdram, c, cr::speed);
    float rate;
    // Bit 7 selects a fixed rate. Otherwise the rate follows the speed, divided by scale_x so that
    // a larger character plays the animation more slowly at the same speed.
    if (b & 0x80) {
        rate = base;
    } else if (speed <= 1.0f || ((load(rdram, c, cr::move_flags) & 0x10) && load(rdram, c, cr::floor_dist) == 0.0f)) {
        rate = idle_rate;
    } else {
        rate = (speed * 0.5f / load(rdram, c, cr::scale_x)) / (base * 10.0f) + read_f32(rdram, move_rate_offset);
        if (!(b & 0x20)) rate += read_f32(rdram, move_rate_extra);
    }
    // A turning move replaces whichever rate was chosen above; only the low seven bits of its byte
    // count.
    if (load(rdram, c, cr::move_mode) == 13) {
        rate = (load(rdram, c, cr::turning_rate) & 0x7F) * read_f32(rdram, turning_rate_scale);
    }
    const bool music = b == 0xFF;
    // The rate of 0 stops the animation's own advance, since the frame is set directly below.
    if (music) rate = 0.0f;
    play(rdram, ctx, c, load(rdram, c, cr::move_anim), rate, static_cast<float>(load(rdram, c, cr::move_blend)));
    if (!music) return;
    // The animation follows the music instead of its own clock.
    const int32_t w = read_s32(rdram, music_positions + 64 * read_u8(rdram, music_track));
    const vaddr state = load(rdram, c, cr::anim_state);
    // A negative position or a missing state leaves the animation standing at the frame 0 it was
    // started with.
    if (w >= 0 && state != 0) {
        // The position counts down: 32768 gives frame 0, and 8192 in a 40-frame animation gives
        // frame 30.
        store(rdram, state, anim_state::frame, load(rdram, state, anim_state::frame_count) * static_cast<float>(32768 - w) / 32768.0f);
    }
}

// Places a linked character relative to its owner, easing in over the first units of link time,
// and picks an animation to match. It must run for the current character, since the frame copy
// names its destination by current_slot.
RECOMP_FUNC void char_follow_owner(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Links are stored as slot + 100. The subtraction is unsigned, so a link of 0 wraps to a huge
    // number and fails the range test like other bad slots.
    const uint32_t owner_slot = load(rdram, c, cr::link_back) - 100u;
    if (owner_slot >= character_data::slot_count) return;
    const vaddr o = character_of_slot(owner_slot);
    StackFrame frame(rdram, ctx, 0x30);
    bool carried = false;
    float blend = 5.0f;
    uint32_t code = 13, k = 0;
    store(rdram, c, cr::hit_immunity, 30);
    store(rdram, c, cr::floor_y, load(rdram, o, cr::floor_y));
    store(rdram, c, cr::fall_start_y, load(rdram, c, cr::pos[1]));
    store(rdram, c, cr::gravity, 4.5f);
    store(rdram, c, cr::speed_y, 0.0f);
    uint32_t timer = load(rdram, c, cr::move_timer);
    // move_timer serves as link time here. It stops growing once it reaches 30, which is past the
    // last threshold used below.
    if (timer < 30) {
        timer += read_u8(rdram, frame_ticks8);
        store(rdram, c, cr::move_timer, timer);
        timer &= 0xFFFF;
    }
    const uint8_t type = load(rdram, c, cr::type);
    for (const FollowRule& rule : follow_rules) {
        if (rule.type != type) continue;
        store(rdram, c, cr::link_arg, rule.follow_mode);
        // Leaves before position, animation and owner are touched, though link_arg, timer and fall
        // values have already been updated.
        if (rule.waits && timer < 10) return;
        const uint16_t owner_anim = load(rdram, o, cr::anim_id);
        if (rule.anims[0] != 0 && owner_anim == rule.anims[0]) code = 36;
        if (owner_anim == rule.anims[1]) k = 1;
        if (owner_anim == rule.anims[2]) k = 2;
        blend = rule.blend;
        carried = true;
        if (rule.copies_frame) {
            fn::char_anim_frame_copy(rdram, ctx, owner_slot, uint32_t{read_u8(rdram, character_data::current_slot)});
        }
    }
    uint32_t index = fn::char_action_index(rdram, ctx, code, ptr(c));
    const vaddr list = action_list(rdram, c);
    if (load(rdram, o, cr::class_word) == 1 && load(rdram, o, cr::water) != 0) {
        store(rdram, c, cr::link_arg, 4);
        carried = true;
        // Offset 0x0E is 0x0A + 4 * 1, the animation of variant 1; a 0 there keeps the variant
        // chosen so far.
        if (list != 0 && read_u16(rdram, list + char_action::size * index + 0x0E) != 0) k = 1;
    }
    // The share of the remaining gap closed in this call. At time 10 it is 0.2, so a gap of 100
    // shrinks to 80.
    const float f = timer < 20 ? (read_u8(rdram, room_change_snap) != 0 ? 1.0f : timer / 50.0f) : read_f32(rdram, link_settled_fraction);
    float distance = load(rdram, c, cr::move_countdown);
    // link_yaw counts 256ths of a turn: 64 adds 0x4000, a quarter turn from the owner's yaw.
    fn::char_turn_towards(rdram, ctx, into(c), 16u,
                          (load(rdram, o, cr::yaw) + (load(rdram, c, cr::link_yaw) << 8)) & 0xFFFF);
    const bool rides_on_top = load(rdram, o, cr::class_word) == 21;
    if (load(rdram, o, cr::joints) != 0 && !rides_on_top && timer >= 7) {
        float h = static_cast<float>(load(rdram, c, cr::action_timer) / 100);
        // The height offset fades in from time 7 to 14, starting at half its value, to avoid a
        // jump.
        if (timer < 14) h = h * (static_cast<float>(timer) / 14.0f);
        store(rdram, c, cr::pos[1], read_s16(rdram, load(rdram, o, cr::joints) + 0x25A) + h);
    }
    if (type == 14) store(rdram, c, cr::lean_angle, 0.0f);
    if (type == 19) {
        distance = 204.0f;
        store(rdram, c, cr::lean_angle, 0.0f);
    }
    // Replaces the action, yaw, height and distance chosen above, so this block has to come after
    // them.
    if (rides_on_top) {
        index = fn::char_action_index(rdram, ctx, 57u, ptr(c));
        store(rdram, c, cr::yaw, load(rdram, o, cr::yaw));
        store(rdram, c, cr::pos[1], load(rdram, o, cr::pos[1]) - 10.0f);
        if (load(rdram, c, cr::floor_dist) > 100.0f && timer >= 21) k = 1;
        else blend = 0.0f;
        distance = 0.0f;
        const float lean = load(rdram, c, cr::lean_angle);
        store(rdram, c, cr::lean_angle, lean + (load(rdram, o, cr::lean_angle) - lean) * read_f32(rdram, link_lean_fraction));
        store(rdram, c, cr::speed, 0.0f);
    }
    // yaw_vector returns half the length it is given, so a distance of 204 puts the point 102
    // units from the owner.
    const Vec3 offset = yaw_vector(rdram, ctx, load(rdram, o, cr::yaw), distance, 0.0f);
    const Vec3 op = position(rdram, o), p = position(rdram, c);
    store(rdram, c, cr::pos[0], p.x + (op.x + offset.x - p.x) * f);
    store(rdram, c, cr::pos[2], p.z + (op.z + offset.z - p.z) * f);
    if (list != 0) {
        const vaddr entry = list + char_action::size * index;
        // Each variant takes four bytes, an animation number and a rate in hundredths: a byte of
        // 50 plays at 0.5.
        play(rdram, ctx, c, read_u16(rdram, entry + 0x0A + 4 * k), read_u8(rdram, entry + 0x0C + 4 * k) / 100.0f, blend);
    }
    if (carried) {
        // Stored as slot + 1, which leaves 0 free to mean that nobody carries the character.
        store(rdram, c, cr::owner, owner_slot + 1);
        store(rdram, c, cr::catch_flags, load(rdram, c, cr::catch_flags) | 4);
    } else {
        store(rdram, c, cr::owner, 0);
    }
}

// Links the current character to a touched player. Nothing is written until all tests have passed,
// so a refusal leaves both characters unchanged.
RECOMP_FUNC void char_try_link_player(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t touched = read_u32(rdram, touch_mask);
    int32_t found = -1;
    // The bound of 32 keeps the shift below within the bits of the touch mask.
    for (int32_t i = 0; i < read_s8(rdram, character_data::player_count) && i < 32; i++) {
        const vaddr p = character_of_slot(i);
        if ((touched & (1u << i)) && load(rdram, p, cr::link) == 0 && load(rdram, p, cr::landing_marker) == 0 &&
            load(rdram, p, cr::class_word) == 1 && load(rdram, p, cr::action_hold) == 0 && load(rdram, p, cr::player) != cr::not_a_player) {
            found = i;
            break;
        }
    }
    // Only the first match is considered: if it fails a later test, no other player is tried in
    // this call.
    if (found < 0) return;
    const vaddr p = character_of_slot(found);
    const vaddr state = load(rdram, p, cr::player_state);
    const uint8_t type = load(rdram, c, cr::type);
    const uint32_t events = load(rdram, c, cr::alert_flags);
    // The null test has to stay first, because the next one reads through state.
    if (state == 0 || load(rdram, state, ps::thrown) != 0 || load(rdram, p, cr::life) == 0 || load(rdram, c, cr::link_back) != 0) return;
    if (load(rdram, c, cr::action_hold) == 0 && !(events & 0x1000) && type != 87) return;
    if (load(rdram, c, cr::floor_dist) != 0.0f || load(rdram, p, cr::floor_dist) != 0.0f || !(events & 8)) return;
    if (load(rdram, state, ps::carry_state) != 0) return;
    // Type 169 links only to players of team 0, type 168 only to those of other teams.
    if ((type == 169 && load(rdram, p, cr::team) != 0) || (type == 168 && load(rdram, p, cr::team) == 0)) return;
    store(rdram, p, cr::speed, 0.0f);
    // The same slot + 100 form that char_follow_owner decodes; slot 0 becomes 100 and stays
    // distinct from no link.
    store(rdram, p, cr::link, read_u8(rdram, character_data::current_slot) + 100);
    store(rdram, state, ps::swing_rate, 0);
    StackFrame frame(rdram, ctx, 0x20);
    fn::char_link_to(rdram, ctx, into(c), static_cast<uint32_t>(found));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_follow_owner, 0x150562FC, 0),
    GAME_FUNC(char_start_move, 0x15056A00, 0),
    GAME_FUNC(char_move_anim_start, 0x1505841C, 0),
    GAME_FUNC(char_try_link_player, 0x150597FC, 0),
    GAME_FUNC(char_turn_to_move_target, 0x15059B54, 0),
};
} // namespace

extern const FunctionTable move_service_functions = functions;

} // namespace game
