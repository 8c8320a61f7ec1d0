/*
 * Moves one object per call, either riding on the character that carries it or roaming free until
 * something catches it. Both paths hand back a roll offset, and the rest of the update turns it
 * into roll, height, sound and steering. The link is held on two sides, in the object's link and
 * target fields and in the carrier's player block, and the object lets go when the carrier's side
 * is cleared. Type 72 leaves early after its own float handling, while the other types can shatter
 * once they have been high up for long enough.
 */
#include "game/behaviours/block2/carried_objects.h"

#include <cmath>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/audio/character_sounds.h"
#include "game/char_behaviours/anim_cues.h"
#include "game/characters/attacks.h"
#include "game/characters/character_kinds.h"
#include "game/characters/motion.h"
#include "game/characters/turning.h"
#include "game/chardraw/attachments.h"
#include "game/player/character_death.h"

namespace game {

namespace cr = character_record;
using namespace carried_object_data;

namespace {

// The order is the layout of the float table: each name is an index times four bytes, so
// tilt_scale, 5, is read at offset 20. Reordering the names would change which number is used.
enum Constant : uint32_t { turn_offset, drag_speed, free_turn, float_gravity, regrow, tilt_scale, roll_speed };
float k(uint8_t* rdram, Constant c) { return read_f32(rdram, constants + 4 * c); }

// A ridden object has its radius set to 0, so the real one is kept here until it is free again.
constexpr uint32_t saved_radius = 0x90;   // s16
constexpr uint32_t smoothed_yaw = 0x21C;  // u16
constexpr uint32_t airborne = 0x102;      // byte, frames above 75 units
constexpr uint32_t player_busy = 0x11A;   // PlayerState byte
constexpr uint8_t catch_move = 4;
constexpr uint8_t floating_kind = 122;
constexpr uint32_t slots = 25;

vaddr player_state_of(uint8_t* rdram, vaddr r) { return load(rdram, r, cr::player_state); }
// A character without a player block reads as 0, which the callers take as not carrying and not in
// mode 2.
uint8_t state_byte(uint8_t* rdram, vaddr r, uint32_t field) {
    const vaddr ps = player_state_of(rdram, r);
    return ps ? read_u8(rdram, ps + field) : 0;
}

// Riding the carrier R: its floor, its turn and speed, a third of the way to
// its yaw per call. s may grow when a type-127 object is dragged.
void ride(uint8_t* rdram, recomp_context* ctx, vaddr o, vaddr r, float& s, float& q) {
    store(rdram, o, cr::bounds_radius, 0);
    store(rdram, o, cr::floor_y, load(rdram, r, cr::floor_y));
    store(rdram, o, cr::floor_word, load(rdram, r, cr::floor_word));
    // The object takes over the carrier's floor data, so its height is later measured from the
    // same floor.
    for (uint32_t i = 0; i < 9; i++) store(rdram, o, cr::floor_probe[i], load(rdram, r, cr::floor_probe[i]));
    store(rdram, o, cr::gravity, 6.0f);
    q = load(rdram, r, cr::aim_pitch) * k(rdram, turn_offset);
    store(rdram, o, cr::speed_target, load(rdram, r, cr::lean_angle));
    // This type also acts on its carrier, writing floor, immunity and jump fields there. Its
    // height is copied outright, while the loop halves the horizontal gap on each call: 8, 4, 2.
    if (load(rdram, o, cr::type) == 127) {
        store(rdram, r, cr::floor_word, (load(rdram, r, cr::floor_word) & ~0x1Fu) | 4);
        store(rdram, r, cr::hit_immunity, 20);
        store(rdram, o, cr::pos[1], load(rdram, r, cr::pos[1]));
        for (uint32_t axis : {0u, 2u}) {
            const float own = load(rdram, o, cr::pos[axis]);
            store(rdram, o, cr::pos[axis], own + (load(rdram, r, cr::pos[axis]) - own) * 0.5f);
        }
        store(rdram, r, cr::jump_lock, 10);
        if (state_byte(rdram, r, carry_mode) == 2) {
            s = std::max(s, load(rdram, r, cr::speed_target) * k(rdram, drag_speed));
            store(rdram, r, cr::hover_mark, 70);
        }
    } else {
        store(rdram, o, cr::speed_y, 0.0f);
    }
    const uint16_t v = read_u16(rdram, o + smoothed_yaw);
    // The 16-bit cast makes the turn go the short way round: from 0xFF00 to 0x0100 the gap is 512,
    // not -65024, and this step adds 170. The division drops the remainder, so a gap of 1 or 2 is
    // never closed.
    const int32_t gap = static_cast<int16_t>(load(rdram, r, cr::yaw) - v);
    write_u16(rdram, o + smoothed_yaw, static_cast<uint16_t>(v + gap / 3));
    // The object is given the angle from before this step, so its yaw trails the smoothed value by
    // one call.
    store(rdram, o, cr::heading, v);
    store(rdram, o, cr::yaw, v);
    store(rdram, o, cr::speed, load(rdram, r, cr::speed));
    if (load(rdram, o, cr::attack_no) != 0)
        fn::char_attack_reach(rdram, ctx, into(o), uint32_t{read_u8(rdram, current_char_slot)});
}

// Free: the normal step, the catch move and falling players. False when a
// catch ends the call.
bool roam(uint8_t* rdram, recomp_context* ctx, vaddr o, float& q) {
    store(rdram, o, cr::bounds_radius, read_u16(rdram, o + saved_radius));
    store(rdram, o, cr::owner, 0);
    fn::char_move_speed_update(rdram, ctx, 0.0f, into(o), 0.0f, 0.5f, 1u);
    store(rdram, o, cr::action_hold, 30);
    // The speed is put back after the step, so a change char_step makes to it does not last.
    const float speed = load(rdram, o, cr::speed);
    fn::char_step(rdram, ctx, into(o));
    store(rdram, o, cr::speed, speed);
    q = (load(rdram, o, cr::lean_angle) - load(rdram, o, cr::speed_target)) * k(rdram, free_turn);
    const uint8_t type = load(rdram, o, cr::type);
    if (load(rdram, o, cr::default_key) == catch_move) {
        if (type == 72) write_u8(rdram, first_placement_byte, 1);
        // The catch gives no result: it has taken hold when it linked the
        // object to its target (link = target slot + 100).
        fn::char_catch_target(rdram, ctx, into(o), 50.0f, 23u, 4u, 0u, 5u, 0u, 0u, 0u, 0u);
        // The added 100 keeps the link nonzero even for slot 0, and nonzero is what the next
        // update takes as linked. Slot 3 gives 103.
        if (load(rdram, o, cr::link) == static_cast<uint8_t>(load(rdram, o, cr::target) + 100)) return false;
    }
    // Only a falling player counts, with both busy bytes clear and its bit set in the candidate
    // mask. The target is stored before the reaction call, which is given the object and not the
    // player.
    for (uint32_t slot = 0; slot < 2; slot++) {
        const vaddr p = character_of_slot(slot);
        const vaddr ps = player_state_of(rdram, p);
        if (load(rdram, p, cr::class_word) != 1 || ps == 0 || read_u8(rdram, ps + 0x78) != 0 ||
            read_u8(rdram, ps + player_busy) != 0 || !(read_u32(rdram, catch_candidates) & (1u << slot)) ||
            !(load(rdram, p, cr::speed_y) < 0.0f)) {
            continue;
        }
        store(rdram, o, cr::target, slot);
        float r = 39.0f;
        if (type == 72) store(rdram, p, cr::action_hold, 0), r = 0.0f;
        fn::char_owner_react(rdram, ctx, into(o), r, 3.0f, 4u, 0xFFFFFFFFu);
    }
    return true;
}

// If the object is linked, the carrier's draw offset, carrying byte, water and gravity are reset
// first, so it does not go on acting as if it held something. Setting life to 0 leaves the ending
// to char_check_dead in the same update.
void shatter(uint8_t* rdram, recomp_context* ctx, vaddr o) {
    if (load(rdram, o, cr::link) != 0) {
        const vaddr carrier = character_of_slot(load(rdram, o, cr::target));
        store(rdram, carrier, cr::draw_offset, 0);
        if (const vaddr ps = player_state_of(rdram, carrier)) write_u8(rdram, ps + carrying, 0);
        store(rdram, carrier, cr::water, 0);
        store(rdram, carrier, cr::gravity, 4.0f);
    }
    fn::sound_stop_character_voice(rdram, ctx, into(o));
    fn::sound_play_for_object(rdram, ctx, 0u, 81u, 0x6D60u, 0u, 0u, ptr(o));
    store(rdram, o, cr::life, 0);
}

} // namespace

RECOMP_FUNC void carried_object_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // Read before either path can alter the speed field. ride may raise this copy, which later
    // drives the rolling sound and the steering.
    float s = load(rdram, o, cr::speed);
    uint32_t carrier_slot = load(rdram, o, cr::target);
    const uint8_t type = load(rdram, o, cr::type);
    int32_t attachment = -1;
    if (type == 72) {
        // The attachment stays -1 when there is none, which cannot equal a kind read from a byte.
        if (const vaddr a = U32(fn::char_first_attachment(rdram, ctx, ptr(o)))) attachment = read_u8(rdram, a + 6);
    }
    // A zero radius means that ride has already cleared it, so it must not overwrite the saved
    // one.
    if (const int16_t radius = load(rdram, o, cr::bounds_radius)) write_u16(rdram, o + saved_radius, static_cast<uint16_t>(radius));
    store(rdram, o, cr::buoyancy, 25);
    float q = 0.0f;
    const bool linked = load(rdram, o, cr::link) != 0;
    bool carried = linked;
    // A carrier slot past the table lets go as a carrier without a player block does.
    if (carried && (carrier_slot >= slots || state_byte(rdram, character_of_slot(carrier_slot), carrying) == 0)) {
        write_u16(rdram, o + smoothed_yaw, load(rdram, o, cr::yaw));
        // If the carrier's action_hold is set at the release, the object is thrown up at 80 with a
        // spin of 15; otherwise it is just let go.
        if (carrier_slot < slots && load(rdram, character_of_slot(carrier_slot), cr::action_hold) != 0) {
            store(rdram, o, cr::swim_impulse, 15.0f);
            store(rdram, o, cr::speed_y, 80.0f);
        }
        store(rdram, o, cr::link, 0);
        carried = false;
    }
    if (carried) {
        ride(rdram, ctx, o, character_of_slot(carrier_slot), s, q);
    } else {
        // The call of a release keeps the carrier as the record its break
        // check reads; only a call that began free reads the current one.
        if (!linked) {
            // While the object is free the smoothed yaw tracks the real one, so the next ride
            // starts turning from where the object faces.
            write_u16(rdram, o + smoothed_yaw, load(rdram, o, cr::yaw));
            carrier_slot = read_u8(rdram, current_char_slot);
        }
        if (!roam(rdram, ctx, o, q)) return;
    }
    store(rdram, o, cr::hit_immunity, 0xFF);
    const float height = load(rdram, o, cr::pos[1]) - load(rdram, o, cr::floor_y);
    store(rdram, o, cr::floor_dist, height);
    if (type == 72) {
        if (attachment == floating_kind) {
            store(rdram, o, cr::flags, load(rdram, o, cr::flags) | 0x10000u);
            // The motion is clamped about a height of 180 above the floor, with 10 more as the
            // upper figure.
            const float h = load(rdram, o, cr::floor_y) + 180.0f;
            fn::char_clamp_motion(rdram, ctx, into(o), h + 10.0f, 1.2f, h, k(rdram, float_gravity), 4.0f, -4.0f);
            if (load(rdram, o, cr::link) != 0 && load(rdram, o, cr::target) < slots)
                store(rdram, character_of_slot(load(rdram, o, cr::target)), cr::draw_offset, 30);
            store(rdram, o, cr::lean_angle, -load(rdram, o, cr::speed_y));
            // Turns a 16-bit angle into degrees: 16384 becomes 90.
            store(rdram, o, cr::facing, static_cast<float>(load(rdram, o, cr::yaw)) * 360.0f / 65536.0f);
        }
        fn::char_check_dead(rdram, ctx, into(o));
        return;
    }
    fn::current_char_set_animation(rdram, ctx, 0u, 2.0f, 4.0f);
    uint8_t frames = read_u8(rdram, o + airborne);
    // Coming low clears only counts under 10. A count of 11 or more therefore survives a landing
    // and keeps the break check below active.
    if (height > 75.0f) frames = std::min<uint8_t>(frames + 1, 30);
    else if (frames < 10) frames = 0;
    write_u8(rdram, o + airborne, frames);
    if (frames >= 11 && carrier_slot < slots) {
        const vaddr b = character_of_slot(carrier_slot);
        // Reaching the count is not enough: the character compared with must stand on its floor,
        // or the object be in water, or, with a nonzero target, that character be in carry mode 2.
        const bool breaks = load(rdram, b, cr::floor_dist) == 0.0f || load(rdram, o, cr::water) != 0 ||
                            (load(rdram, o, cr::target) != 0 && state_byte(rdram, b, carry_mode) == 2);
        if (breaks) shatter(rdram, ctx, o);
    }
    if (load(rdram, o, cr::scale_y) < 1.0f) store(rdram, o, cr::scale_y, load(rdram, o, cr::scale_y) + k(rdram, regrow));
    if (height == 0.0f) {
        store(rdram, o, cr::swim_impulse, 0.0f);
        store(rdram, o, cr::pitch_rate, load(rdram, o, cr::pitch_rate) * 0.5f);
    }
    const float rate = load(rdram, o, cr::swim_impulse);
    float roll = load(rdram, o, cr::lean_angle);
    // Without a spin the roll is rebuilt from speed_target and the path's offset. With one it adds
    // up and wraps once, so 350 + 15 becomes 5.
    if (rate == 0.0f) {
        roll = load(rdram, o, cr::speed_target) + q;
    } else {
        roll += rate;
        if (roll < 0.0f) roll += 360.0f;
        else if (roll > 360.0f) roll -= 360.0f;
    }
    store(rdram, o, cr::lean_angle, roll);
    if (load(rdram, o, cr::link) != 0) {
        // A tilt term of 10 gives a type height of 54, and the carrier's draw offset is then (54 +
        // 44) times the vertical scale, or 98 at full size.
        const int16_t t = static_cast<int16_t>(trunc_w_s(std::fabs(roll * k(rdram, tilt_scale)) + 44.0f));
        store(rdram, o, cr::type_height, static_cast<float>(t));
        const float scaled = static_cast<float>(trunc_w_s(static_cast<float>(t) + 44.0f)) * load(rdram, o, cr::scale_y);
        if (load(rdram, o, cr::target) < slots)
            store(rdram, character_of_slot(load(rdram, o, cr::target)), cr::draw_offset, static_cast<int16_t>(trunc_w_s(scaled)));
    } else {
        store(rdram, o, cr::type_height, 44.0f);
    }
    // The life test keeps an object that shattered in this call from starting its rolling sound
    // again.
    if (s > k(rdram, roll_speed) && height < 10.0f && load(rdram, o, cr::life) != 0 && read_u8(rdram, cutscene_flag) != 1) {
        // The volume reaches its cap of 18000 at a speed of 18. A voice already playing is
        // adjusted and not restarted.
        const uint32_t volume = static_cast<uint32_t>(std::min(trunc_w_s(1000.0f * s), 18000));
        if (fn::sound_character_voice_active(rdram, ctx, into(o)) == 0)
            fn::sound_play_character_voice(rdram, ctx, rolling_sound, into(o), volume, 1000u, 2000u);
        else
            fn::sound_set_character_voice_param(rdram, ctx, into(o), volume);
    } else {
        fn::sound_stop_character_voice(rdram, ctx, into(o));
    }
    fn::char_steer_towards_yaw(rdram, ctx, into(o), uint32_t{load(rdram, o, cr::heading)}, s, 0.55f);
    // This comes last so that a life of 0 set by shatter is seen in the same call.
    fn::char_check_dead(rdram, ctx, into(o));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(carried_object_update, 0x150D7928, 0),
};
} // namespace

extern const FunctionTable carried_object_functions = functions;

} // namespace game
