/*
 * Moves a pair of neighbouring objects down and up, with shaking, particle bursts and a rumble.
 * The main object runs a state machine: 0 holds at rest, 1 rises, 3 holds 80 below rest, and other
 * values sink. Variant 1 is the follower, which has no states of its own and just adds its timer
 * word to its rest height. While sinking, the main object writes that timer directly into the next
 * record, and at the bottom it lowers the rest heights of both.
 */
#include "game/behaviours/block1/level_objects.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/setpieces/handler_fields.h"
#include "game/tables.h"
#include "game/debris_effects/rumble.h"
#include "game/emitters/level_effects.h"
#include "game/kernel/segment_library.h"
#include "game/lights/view_shake.h"
#include "game/scripting/level_object_commands.h"

namespace game {

namespace {

namespace ld = level_object_data;
using setpieces::Object;

constexpr uint32_t variant_word = 0x3C, sunk = 0x6E, rest_word = 0x7C, timer = 0x80, ring_started = 0x84;
// Added to a field offset, this reaches the same field in the record that follows, so the pair
// must be adjacent in the object array.
constexpr uint32_t partner = dbobj::size;
// Marks the rest word as set, since a rest height of 0 could not otherwise be told from an empty
// word.
constexpr uint32_t initialised = 0x80000000u;
constexpr int32_t rise_step = 3, raise_drop = 80;

struct Variant {
    int32_t limit;
    int32_t speed;
};

// The limit is how far the object sinks below its lowered height. Variants without a case get 0,
// so their bottom equals that height.
Variant variant_of(uint32_t v) {
    switch (v) {
    case 0: return {130, 16};
    case 2: return {1570, 48};
    default: return {0, 16};
    }
}

// For a non-negative random number r is -2 to 2. With divide set the scale is ignored and the
// result reaches about 0.17; with a scale of 0.125 it reaches 0.25.
float shake(uint8_t* rdram, recomp_context* ctx, float scale, bool divide) {
    const int32_t r = S32(fn::util_random(rdram, ctx)) % 5 - 2;
    return divide ? static_cast<float>(r) / 12.0f : static_cast<float>(r) * scale;
}

// The middle angle, at +4, is left as it was.
void tilt(const Object& o, float x, float z) {
    o.f32(dbobj::angles + 0, x);
    o.f32(dbobj::angles + 8, z);
}

void set_height(const Object& o, int32_t y) {
    if (o.s16(dbobj::pos + 2) != static_cast<int16_t>(y)) o.s16(dbobj::pos + 2, y);
}

// A player landing on the object throws a ring; from rest it also shakes
// the room's view and rumbles.
void landing_cue(uint8_t* rdram, recomp_context* ctx, const Object& o, uint32_t state) {
    if (!o.player_on()) return;
    const vaddr player = character_of_slot(0);
    const vaddr ps = load(rdram, player, character_record::player_state);
    // A null player state must be ruled out before its byte at 0x57 is read.
    if (ps == 0 || read_u8(rdram, ps + 0x57) != 1) return;
    fn::palette_particle_ring(rdram, ctx, read_f32(rdram, player + 0x14), read_f32(rdram, player + 0x18),
                              read_f32(rdram, player + 0x1C), 0xFF, 0);
    // The state is the one from before this update, so the shake and rumble need an object that
    // was at rest; the ring above comes in any state.
    if (state != 0) return;
    fn::func_15164F0C(rdram, ctx, 3, read_u8(rdram, ld::view_of_room), nullptr, 0xFF, 0);
    StackFrame frame(rdram, ctx, 8);
    const vaddr d = frame.at(0);
    // Both words are cleared first so that bytes 1 and 7, which get no value below, are zero.
    write_u32(rdram, d, 0);
    write_u32(rdram, d + 4, 0);
    write_u8(rdram, d + 0, 1);
    write_u16(rdram, d + 2, 60);
    write_u8(rdram, d + 4, 8);
    write_u8(rdram, d + 5, 1);
    write_u8(rdram, d + 6, 0xFF);
    fn::rumble_start(rdram, ctx, ptr(d), 0, 0xFF, 0);
}

// One call of the sinking state; returns the state after it.
uint32_t sink(uint8_t* rdram, recomp_context* ctx, const Object& o, uint32_t variant, const Variant& v, int32_t low,
              int32_t bottom) {
    const int32_t t = o.s32(timer) + setpieces::frame_ticks(rdram);
    o.u32(timer, U32(t));
    // A negative timer is a delay: the object shakes in place and does not descend until the count
    // reaches 0.
    if (t < 0) {
        const float x = shake(rdram, ctx, 0.125f, false);
        // The first shake is stored in x beforehand because the order of two calls within one
        // argument list is not fixed.
        tilt(o, x, shake(rdram, ctx, 0.125f, false));
        return 2;
    }
    if (t < 40) {
        const float x = shake(rdram, ctx, 0.0f, true);
        tilt(o, x, shake(rdram, ctx, 0.0f, true));
    } else {
        tilt(o, 0.0f, 0.0f);
    }
    int32_t y = o.s16(dbobj::pos + 2), speed = v.speed;
    if (y < low) {
        if (variant == 0) {
            // Slows near the bottom.
            speed = ((y - bottom + 16) * 16) / 130;
            if (o.u32(ring_started) == 0) {
                fn::scenery_streak_burst(rdram, ctx, ptr(o.at), 0xFF, 0);
                o.u32(ring_started, 1);
            }
        }
        y -= speed;
        // The follower moves once the main object has passed its lowered height. With that height
        // at 920 and y now 893, it gets -27 and sits 27 below its rest.
        o.u32(partner + timer, U32(y - low));
    } else {
        y -= speed;
        // Cleared while still at or above the lowered height, so each new descent can give its
        // burst again.
        o.u32(ring_started, 0);
    }
    if (y > bottom && speed != 0) {
        o.s16(dbobj::pos + 2, y);
        return 2;
    }
    // A step may overshoot, so the height is set to the exact bottom.
    o.s16(dbobj::pos + 2, bottom);
    const int32_t delta = bottom - low;
    // Moving the rest height keeps the next update in place: rest 1000 with limit 130 becomes 870,
    // and 80 below that is 790, the bottom just reached. A sum that goes below zero borrows from
    // the upper half, so the mark is set again.
    o.u32(rest_word, (o.u32(rest_word) + U32(delta)) | initialised);
    o.u32(partner + rest_word, (o.u32(partner + rest_word) + U32(delta)) | initialised);
    o.u32(timer, 0);
    // The follower's offset is now part of its rest height; leaving it here would count the drop
    // twice.
    o.u32(partner + timer, 0);
    if (variant == 4) fn::scenery_streak_burst(rdram, ctx, ptr(o.at), 0xFF, 0);
    tilt(o, 0.0f, 0.0f);
    if (variant == 2) {
        o.u8(sunk, 1);
        o.u8(partner + sunk, 1);
        const uint32_t n = o.index();
        fn::dbobj_group_clear(rdram, ctx, 2, n);
        // The follower's index is n + 1, matching its place one record on.
        fn::dbobj_group_clear(rdram, ctx, 2, n + 1);
    }
    return 3;
}

} // namespace

RECOMP_FUNC void dbobj_sinking_pair_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const uint32_t variant = read_u16(rdram, o.at + variant_word);
    const Variant v = variant_of(variant);
    uint32_t state = o.state();
    // The starting height is captured on the first update, before anything moves the object.
    if (o.u32(rest_word) == 0) o.u32(rest_word, (U32(o.s16(dbobj::pos + 2)) & 0xFFFF) | initialised);
    const int32_t rest = static_cast<int16_t>(o.u32(rest_word) & 0xFFFF);
    const int32_t low = rest - raise_drop, bottom = low - v.limit;
    if (variant == 1) {
        set_height(o, rest + o.s32(timer));
        return;
    }
    landing_cue(rdram, ctx, o, state);
    switch (state) {
    case 0:
        set_height(o, rest);
        break;
    case 3:
        set_height(o, low);
        // It starts to rise when no player stands on it and it is not locked. The 80 units take 27
        // updates at 3 each, the last one clamped.
        if (!o.player_on() && !o.locked()) state = 1;
        break;
    case 1: {
        const int32_t y = o.s16(dbobj::pos + 2) + rise_step;
        if (y >= rest) {
            o.s16(dbobj::pos + 2, rest);
            state = 0;
        } else {
            o.s16(dbobj::pos + 2, y);
        }
        break;
    }
    default:
        state = sink(rdram, ctx, o, variant, v, low, bottom);
        break;
    }
    o.state(state);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(dbobj_sinking_pair_update, 0x150BFA7C, 0),
};
} // namespace

extern const FunctionTable sinking_pair_functions = functions;

} // namespace game
