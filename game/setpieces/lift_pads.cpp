/*
 * Runs a pad that catches a character, waits, sinks with it and rises again, and a switch that
 * fades in a colour blend while changing the collision flag of its neighbours. The pad looks for
 * its rider afresh on each call and steers it only through a hold byte and a held position in the
 * rider's state. The switch acts on the objects that directly follow it in the object array. Both
 * keep their progress in their own object's fields, and their waits run in frame ticks.
 */
#include "game/setpieces/lift_pads.h"

#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/setpieces/external_routines.h"
#include "game/setpieces/handler_fields.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block1/setpiece_burst.h"
#include "game/characters/character_sounds.h"
#include "game/gfx/leaf_maths.h"
#include "game/setpieces/following.h"
#include "game/sprite_particles/model_pieces.h"
#include "game/behaviours/block2/falling_stream.h"
#include "game/framework/colour_blends.h"

namespace game {

namespace {

namespace pd = lift_pad_data;
namespace at = setpiece_at;

constexpr uint32_t followed = 0x3D0, followed_state = 0x3D4;  // CameraRecord
constexpr int32_t max_players = 25;

// The count is a signed byte, so a negative value makes loops over the players run zero times.
int32_t players(uint8_t* rdram) {
    const int32_t n = static_cast<int8_t>(read_u8(rdram, at::player_count));
    return n > max_players ? max_players : n;
}

vaddr state_of(uint8_t* rdram, vaddr character) {
    const vaddr s = read_u32(rdram, character + 0x31C);
    return s != 0 && in_ram(s, 0x80) ? s : 0;
}

struct Rider {
    vaddr character = 0, state = 0;
};

// The mode decides who can be found. At rest or triggered, it tests the characters that the
// cameras follow against a sphere of radius r. Rising or triggered, it then accepts the first
// character with a non-zero hold, wherever it stands. In mode_down neither search runs, so a
// lowered pad has no rider and is free to rise.
Rider find_rider(uint8_t* rdram, uint32_t mode, float qx, float qy, float qz, float r) {
    if (mode == pd::mode_rest || mode == pd::mode_triggered) {
        const vaddr cameras = read_u32(rdram, at::camera_records);
        for (int32_t i = 0; i < players(rdram); i++) {
            const vaddr view = cameras + camera_record::size * U32(i);
            if (!in_ram(view, camera_record::size)) break;
            const vaddr p = read_u32(rdram, view + followed), s = read_u32(rdram, view + followed_state);
            if (p == 0 || s == 0 || !in_ram(p, character_record::size) || !in_ram(s, 0x80)) continue;
            // Hold 4 is what a locked pad leaves on a character it has let go; skipping it keeps
            // the pad from catching the same character again at once.
            if (read_u8(rdram, s + pd::hold) >= 4) continue;
            const float px = read_f32(rdram, p + 0x14), py = read_f32(rdram, p + 0x18), pz = read_f32(rdram, p + 0x1C);
            // The character's height must be more than 40 units below the sphere's centre.
            if (!(py + 40.0f < qy)) continue;
            const float dx = px - qx, dy = py + static_cast<float>(read_s16(rdram, p + 0xE6)) - qy, dz = pz - qz;
            if (dx * dx + dy * dy + dz * dz < r * r) return {p, s};
        }
    }
    if (mode == pd::mode_rising || mode == pd::mode_triggered) {
        for (int32_t i = 0; i < players(rdram); i++) {
            const vaddr c = at::character_records + character_record::size * U32(i);
            const vaddr s = state_of(rdram, c);
            if (s != 0 && read_u8(rdram, s + pd::hold) != 0) return {c, s};
        }
    }
    return {};
}

void pad_sound(uint8_t* rdram, recomp_context* ctx, const setpieces::Object& o, uint32_t id) {
    fn::sound_play_3d(rdram, ctx, id, 32767u, 0u, 0u, 0u, U32(int32_t{o.s16(dbobj::pos)}),
                      U32(int32_t{o.s16(dbobj::pos + 2)}), U32(int32_t{o.s16(dbobj::pos + 4)}), 1500u, 3500u);
}

} // namespace

RECOMP_FUNC void sinking_pad_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr pad = U32(ctx->r4);
    const setpieces::Object o{rdram, pad};
    fn::dbobj_face_camera(rdram, ctx, into(pad));
    if (read_s32(rdram, at::current_room) != static_cast<int32_t>(pd::room)) return;

    const float r = o.f32(dbobj::scale + 8) * 100.0f;
    if (o.u32(pd::heights) == 0) {
        // A zero heights word means not yet set up. A rest height of 0 would make the word 0
        // whenever the timer is 0, and the pad would then take its sunken height as its rest
        // height, so 0 is moved to 1.
        if (o.s16(dbobj::pos + 2) == 0) o.s16(dbobj::pos + 2, 1);
        o.u32(pd::heights, U32(int32_t{o.s16(dbobj::pos + 2)}) & 0xFFFF);
    }
    const uint32_t word = o.u32(pd::heights);
    // One word holds two signed halves: the rest height below and the wait timer above.
    const int32_t rest = static_cast<int16_t>(word & 0xFFFF);
    int32_t timer = static_cast<int16_t>(word >> 16);
    const float qx = o.s16(dbobj::pos), qy = static_cast<float>(o.s16(dbobj::pos + 2)) + read_f32(rdram, pd::centre_height),
                qz = o.s16(dbobj::pos + 4);
    uint32_t mode = o.state();
    int32_t counter = o.s32(pd::counter);
    float speed = o.f32(pd::speed);
    const int32_t ticks = setpieces::frame_ticks(rdram);

    const Rider rider = find_rider(rdram, mode, qx, qy, qz, r);
    const auto hold = [&](uint32_t v) {
        if (rider.state != 0) write_u8(rdram, rider.state + pd::hold, static_cast<uint8_t>(v));
    };
    const auto hold_at_centre = [&] {
        if (rider.state == 0) return;
        write_u16(rdram, rider.state + pd::held_at, static_cast<uint16_t>(setpieces::trunc(qx)));
        write_u16(rdram, rider.state + pd::held_at + 2, static_cast<uint16_t>(setpieces::trunc(qy)));
        write_u16(rdram, rider.state + pd::held_at + 4, static_cast<uint16_t>(setpieces::trunc(qz)));
    };

    // A triggered pad skips this branch even without a rider, so it finishes its descent after
    // losing the character.
    if (rider.character == 0 && mode != pd::mode_triggered) {
        const bool stay = (o.u8(dbobj::set_up_byte) & pd::stay_down) != 0;
        // stay_down keeps a lowered pad at the bottom, but one that is already rising carries on
        // to the top.
        if ((!stay || mode == pd::mode_rising) && o.s16(dbobj::pos + 2) < rest) {
            if (counter == 0) counter = 1;
            speed += read_f32(rdram, pd::rise_rate);
            mode = pd::mode_rising;
            int32_t y = setpieces::trunc(static_cast<float>(o.s16(dbobj::pos + 2)) + speed);
            if (y >= rest) {
                y = rest;
                counter = 0;
                mode = pd::mode_rest;
                speed = 0.0f;
            }
            o.s16(dbobj::pos + 2, y);
        }
    } else {
        if (rider.character != 0 && counter == 0) fn::char_effect_sound(rdram, ctx, pd::catch_sound,
                                                                        into(rider.character));
        if (!o.locked()) {
            mode = pd::mode_triggered;
            // A zero counter marks the first call of a catch, so the wait and the falling stream
            // start only once.
            if (counter == 0) {
                timer = pd::wait_ticks;
                counter = 1;
                fn::setpiece_fall_stream_start(rdram, ctx, ptr(pad));
            }
            hold(timer != 0 ? 1 : 2);
            // Taken before the countdown, so the pad starts to sink on the call after the timer
            // reaches 0.
            const bool sinking = timer == 0;
            if (timer != 0) {
                if (ticks < timer) {
                    timer -= ticks;
                } else {
                    timer = 0;
                    pad_sound(rdram, ctx, o, pd::start_sound);
                }
            }
            if (sinking) {
                // The speed grows by 1 per call, so a pad starting from speed 0 is 1, 3 and then 6
                // units lower after three calls.
                speed += 1.0f;
                o.s16(dbobj::pos + 2, setpieces::trunc(static_cast<float>(o.s16(dbobj::pos + 2)) - speed));
                const float bottom = static_cast<float>(rest) - pd::drop;
                if (static_cast<float>(o.s16(dbobj::pos + 2)) <= bottom) {
                    o.s16(dbobj::pos + 2, setpieces::trunc(bottom));
                    mode = pd::mode_down;
                    counter = 0;
                    speed = 0.0f;
                    // Hold 0 releases the character at the bottom, while hold_at_centre below
                    // still writes the position one last time.
                    hold(0);
                    pad_sound(rdram, ctx, o, pd::bottom_sound);
                }
            }
            hold_at_centre();
        } else if (rider.character != 0) {
            const uint32_t h = read_u8(rdram, rider.state + pd::hold);
            // A locked pad does not sink. It holds the character with 3 while the timer runs, then
            // sets 4 and clears the counter for the next catch.
            if (counter == 0 && h == 0) {
                timer = pd::wait_ticks;
                counter = 1;
            }
            if (timer != 0) {
                hold(3);
            } else if (read_u8(rdram, rider.state + pd::hold) == 3) {
                hold(4);
                counter = 0;
            }
            if (timer != 0) timer = ticks >= timer ? 0 : timer - ticks;
            hold_at_centre();
        }
    }
    o.u32(pd::counter, U32(counter));
    o.state(mode);
    // The mask keeps the sign bits of a negative rest height out of the timer's half.
    o.u32(pd::heights, (U32(rest) & 0xFFFF) | (U32(timer) << 16));
    o.f32(pd::speed, speed);
}

namespace {

namespace gr = group_reveal_data;


uint32_t random_word(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }

void chord(uint8_t* rdram, recomp_context* ctx, const setpieces::Object& o) {
    const uint32_t i = random_word(rdram, ctx) % 3;
    // Adding 1 or 2 modulo 3 makes j differ from i: i = 2 with a random bit of 1 gives (2 + 1 + 1)
    // % 3 = 1.
    const uint32_t j = (i + (random_word(rdram, ctx) & 1) + 1) % 3;
    fn::sound_play(rdram, ctx, 695u, 32767u, 64u, 0u, 0u);
    fn::sound_play(rdram, ctx, U32(int32_t{read_s16(rdram, gr::chord_ids + 2 * i)}), 32767u, 10u, 0u, 0u);
    fn::sound_play(rdram, ctx, U32(int32_t{read_s16(rdram, gr::chord_ids + 2 * j)}), 32767u, 54u, 0u, 0u);
    const uint32_t x = U32(int32_t{o.s16(dbobj::pos)}), y = U32(int32_t{o.s16(dbobj::pos + 2)}),
                   z = U32(int32_t{o.s16(dbobj::pos + 4)});
    struct Pair {
        uint32_t w, u_first, u_second;
    };
    for (const Pair& p : {Pair{65566, 512, 0}, Pair{60, 768, 256}}) {
        const uint32_t k = random_word(rdram, ctx) % 5;
        // Adding 1 to 4 modulo 5 gives m a value other than k, so the two sounds of a pair, from
        // 689 to 693, always differ.
        const uint32_t m = (k + (random_word(rdram, ctx) & 3) + 1) % 5;
        fn::sound_play_at_position(rdram, ctx, 689 + k, x, y, z, 16384u, 10001u, 10000u,
                                   fn::sound_cb_delayed_one_shot.address, p.w, 0u, p.u_first, 0u);
        fn::sound_play_at_position(rdram, ctx, 689 + m, x, y, z, 16384u, 10001u, 10000u,
                                   fn::sound_cb_delayed_one_shot.address, p.w, 0u, p.u_second, 0u);
    }
}

} // namespace

// State 1 asks for hiding and becomes 0, state 2 runs the reveal and state 3 is fully shown. In
// states 0 and 3 nothing is changed except on a room's first frame.
RECOMP_FUNC void group_blend_switch_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const setpieces::Object o{rdram, object};
    // The count limits both neighbours, so an object at the end of the array gets 0 for them and
    // the code below passes over them.
    const uint32_t count = read_u32(rdram, dbobj_count), index = o.index();
    // The objects the reveal switches: the next one, and in room 4 the one after.
    const vaddr next = index + 1 < count ? object + dbobj::size : 0;
    const vaddr extra = read_s32(rdram, at::current_room) == 4 && index + 2 < count ? object + 2 * dbobj::size : 0;
    const auto switch_off = [&](uint32_t inactive) {
        for (vaddr v : {next, extra}) {
            if (v != 0) write_u8(rdram, v + dbobj::no_collision, static_cast<uint8_t>(inactive));
        }
    };
    const uint32_t group = o.params();
    uint32_t s = o.state();
    if (s == 1) {
        s = 0;
        o.u8(dbobj::opacity, 0);
        switch_off(0);
        if (group != gr::no_group) fn::level_group_draw(rdram, ctx, 0u, group);
    }
    // Opacity and the neighbours' flags are set again from the state on entry, so a finished
    // reveal is still shown when the room is entered again.
    if (read_u8(rdram, at::room_entry_frame) != 0) {
        o.u8(dbobj::opacity, s == 3 ? 255 : 0);
        switch_off(s == 3 ? 1 : 0);
    }
    if (s != 2) {
        o.state(s);
        return;
    }
    // The delay is stored as a negative number and counts up: at 2 ticks per call, -30 takes 15
    // calls to reach 0, and the reveal begins on the next one.
    if (o.s32(gr::delay) < 0) {
        o.u32(gr::delay, U32(o.s32(gr::delay) + setpieces::frame_ticks(rdram)));
        o.state(s);
        return;
    }
    int32_t level = o.s32(gr::level);
    // Level 0 marks the start of a reveal, so the effect plays before the level begins to climb.
    // The low byte of the next object's parameters selects it, and for case 3 the byte above names
    // the marker.
    if (level == 0 && next != 0) {
        const uint32_t word = read_u32(rdram, next + dbobj::routine_params);
        switch (word & 0xFF) {
        case 0: chord(rdram, ctx, o); break;
        case 1:
            fn::effect_model_burst(rdram, ctx, into(next), 255u, 0u);
            fn::sound_play(rdram, ctx, 702u, 32767u, 64u, 0u, 0u);
            break;
        case 3: fn::setpiece_burst_at_marker(rdram, ctx, (word >> 8) & 0xFF, 255u); break;
        default: break;
        }
    }
    o.u8(dbobj::opacity, 255);
    switch_off(1);
    level += static_cast<int32_t>(gr::step) * setpieces::frame_ticks(rdram);
    // The clamp makes the last draw exactly 255, however many ticks the final step covered.
    if (level >= 255) {
        level = 255;
        s = 3;
    }
    o.u32(gr::level, U32(level));
    if (group != gr::no_group) fn::level_group_draw(rdram, ctx, U32(level), group);
    if (s == 3) {
        // Cleared so that a later reveal starts at level 0 and plays its effect again.
        o.u32(gr::delay, 0);
        o.u32(gr::level, 0);
    }
    o.state(s);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(sinking_pad_update, 0x1511BEBC, 1668),
    GAME_FUNC(group_blend_switch_update, 0x1511C638, 1268),
};
} // namespace

extern const FunctionTable lift_pad_functions = functions;

} // namespace game
