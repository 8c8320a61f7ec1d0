/*
 * Works out the ambient light at a point from zones, the room colour and nearby lights, and fades
 * the room colour itself. A point query takes the first matching zone of a list and otherwise
 * falls back to globals; light_point_colour then adds the chosen scene lights. The fading actions
 * keep float channels in console memory and publish them as bytes through ambient_color_request,
 * where a stored priority decides. Results between routines pass through console stack frames,
 * which the wrappers read back into host values.
 */
#include "game/lights/ambient.h"

#include <algorithm>

#include "game/behaviours/common/random.h"
#include "game/characters/character_frame.h"
#include "game/frame.h"
#include "game/lights/external_routines.h"
#include "game/lights/lights.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/hud/trig.h"
#include "game/scripting/entity_volumes.h"

namespace game {

namespace lg = light_globals;
namespace lr = light_record;
namespace ze = zone_entity;

namespace {

// The probe object a zone test reads: position, previous position, height.
namespace probe {
inline constexpr uint32_t size = 0x188;
inline constexpr RecordField<float> pos{0x14}, previous{0x2C}, height{0x180};
} // namespace probe

// Channel 0 sits in the lowest byte: 0x00302010 gives 0x10, 0x20, 0x30. The top byte is dropped
// because zones keep other data in it.
Rgb colour_of(uint32_t word) {
    return {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16)};
}

Rgb read_rgb(uint8_t* rdram, vaddr at) {
    return {read_u8(rdram, at), read_u8(rdram, at + 1), read_u8(rdram, at + 2)};
}

void write_rgb(uint8_t* rdram, vaddr at, const Rgb& c) {
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, at + i, c[i]);
}

// A lower priority than the stored one is ignored and an equal one replaces it, so with 2 stored,
// a request of 1 is dropped and a later 2 wins.
void request(uint8_t* rdram, const Rgb& c, uint8_t priority) {
    if (priority < read_u8(rdram, lg::ambient_priority)) return;
    write_rgb(rdram, lg::ambient_color, c);
    write_u32(rdram, lg::ambient_set_flag, 1);
    write_u8(rdram, lg::ambient_priority, priority);
}

// Eases each channel of the room ambient halfway towards a target.
void ease_ambient(uint8_t* rdram, recomp_context* ctx, const float (&target)[3]) {
    Rgb out{};
    for (uint32_t c = 0; c < 3; c++) {
        const vaddr ease = lg::ambient_ease + 4 * c;
        const uint8_t current = read_u8(rdram, lg::ambient_color + c);
        const float f = read_f32(rdram, ease);
        // A channel already at its target republishes the byte now showing.
        if (f == target[c]) {
            out[c] = current;
        } else {
            // Half the remaining gap goes on each call: from 0 towards 97 gives 48.5, then 72.75,
            // published as 48 and 72. The fraction has to stay in the float, since easing from the
            // truncated byte would stall at 96.
            const float next = f + (target[c] - f) * 0.5f;
            write_f32(rdram, ease, next);
            out[c] = static_cast<uint8_t>(trunc_w_s(next));
        }
    }
    // Priority 0 takes effect only while the stored priority is 0; the floats above have advanced
    // even if the request is refused.
    fn::ambient_color_request(rdram, ctx, out[0], out[1], out[2], uint8_t{0});
}

// The level entity of the first enabled zone of the list at `first` that
// holds the point (0: none); mask 0 skips the group test.
vaddr zone_at(uint8_t* rdram, recomp_context* ctx, int32_t x, int32_t y, int32_t z, uint32_t mask, vaddr first) {
    StackFrame frame(rdram, ctx, probe::size);
    const float p[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    // Previous and current position are equal, so the probe describes a point that has not moved.
    for (uint32_t i = 0; i < 3; i++) {
        frame.set(rdram, probe::pos[i], p[i]);
        frame.set(rdram, probe::previous[i], p[i]);
    }
    frame.set(rdram, probe::height, p[1]);
    // A node holds the next node at 0 and its entity at 4. Where zones overlap, list order
    // decides.
    for (vaddr node = first; node != 0; node = read_u32(rdram, node)) {
        const vaddr e = read_u32(rdram, node + 4);
        const uint32_t word = load(rdram, e, ze::colour_word);
        if (load(rdram, e, ze::disabled) != 0) continue;
        // The top byte of the colour word is a set of group bits: 0x02 there fails mask 1 but
        // passes mask 3.
        if (mask != 0 && ((word >> 24) & mask) == 0) continue;
        // Bit 31 rules out ordinary zones. Balance zones are exempt because their top byte is a
        // lift amount, which may well be 0x80 or more.
        if ((load(rdram, e, ze::kind_shape) >> 2) != ze::balance_kind && (word & 0x80000000u) != 0) continue;
        if (fn::entity_volume_test(rdram, ctx, ptr(frame.at(0)), ptr(e), 0u) == 0) return e;
    }
    return 0;
}

// Takes the address of the list head, whereas light_zone_find expects the first node itself. An
// empty list gives 0, the same as no match.
vaddr zone_find(uint8_t* rdram, recomp_context* ctx, int32_t x, int32_t y, int32_t z, uint32_t mask, vaddr list) {
    return fn::light_zone_find(rdram, ctx, x, y, z, mask, ptr(read_u32(rdram, list)));
}

// The ambient of a point (light_object_ambient's body).
Rgb point_ambient(uint8_t* rdram, recomp_context* ctx, int32_t x, int32_t y, int32_t z, uint32_t mask, uint32_t shade,
                  uint32_t flags) {
    Rgb out;
    if (const vaddr zone = zone_find(rdram, ctx, x, y, z, mask, lg::ambient_zone_list); zone != 0) {
        out = colour_of(load(rdram, zone, ze::colour_word));
    } else {
        // Bits 5 and 6 of shade darken the room colour in quarters: with q = 1 a channel of 200
        // becomes 200 * 192 >> 8 = 150. Zone colours are not shaded.
        const uint32_t q = (shade >> 5) & 3;
        out = read_rgb(rdram, lg::ambient_color);
        for (uint8_t& c : out) c = static_cast<uint8_t>(c * (256 - 64 * q) >> 8);
    }
    if (flags & light_flags::balance_ambient) {
        const BalanceValues b = zone_balance(rdram, ctx, x, y, z);
        for (uint32_t c = 0; c < 3; c++) {
            // Both terms start from the same unbalanced channel. Seven eighths of the fill term
            // plus the ambient term is capped at 255: 80 and 50 give 70 + 50 = 120.
            const uint32_t u = lift_and_tint(out[c], b.fill_tint[c], b.fill_lift);
            const uint32_t w = lift_and_tint(out[c], b.ambient_tint[c], b.ambient_lift);
            out[c] = static_cast<uint8_t>(std::min(255u, (7 * u >> 3) + w));
        }
    }
    return out;
}

// The balance values of a point (light_zone_balance's body).
BalanceValues point_balance(uint8_t* rdram, recomp_context* ctx, int32_t x, int32_t y, int32_t z) {
    // The mask must be 0 here, since the top byte that the group test reads holds the ambient lift
    // in a balance zone.
    if (const vaddr zone = zone_find(rdram, ctx, x, y, z, 0, lg::balance_zone_list); zone != 0) {
        const uint32_t colour = load(rdram, zone, ze::colour_word), tint = load(rdram, zone, ze::tint_word);
        return {colour_of(colour), colour_of(tint), static_cast<uint8_t>(tint >> 24), static_cast<uint8_t>(colour >> 24)};
    }
    return {read_rgb(rdram, lg::balance_fill_tint), read_rgb(rdram, lg::balance_ambient_tint),
            read_u8(rdram, lg::balance_fill_lift), read_u8(rdram, lg::balance_ambient_lift)};
}

} // namespace

Rgb object_ambient(uint8_t* rdram, recomp_context* ctx, int32_t x, int32_t y, int32_t z, uint32_t mask, uint32_t shade,
                   uint32_t flags) {
    StackFrame frame(rdram, ctx, 8);
    fn::light_object_ambient(rdram, ctx, x, y, z, mask, into(frame.at(0)), shade, flags);
    return read_rgb(rdram, frame.at(0));
}

BalanceValues zone_balance(uint8_t* rdram, recomp_context* ctx, int32_t x, int32_t y, int32_t z) {
    StackFrame frame(rdram, ctx, 8);
    // Eight bytes hold everything: two colours of three bytes each, then the two lifts.
    const vaddr fill = frame.at(0), tint = frame.at(3), fill_lift = frame.at(6), ambient_lift = frame.at(7);
    fn::light_zone_balance(rdram, ctx, x, y, z, 0u, into(fill), into(tint), into(fill_lift), into(ambient_lift));
    return {read_rgb(rdram, fill), read_rgb(rdram, tint), read_u8(rdram, fill_lift), read_u8(rdram, ambient_lift)};
}

RECOMP_FUNC void ambient_color_request(uint8_t* rdram, recomp_context* ctx) {
    request(rdram, {static_cast<uint8_t>(ctx->r4), static_cast<uint8_t>(ctx->r5), static_cast<uint8_t>(ctx->r6)},
            static_cast<uint8_t>(ctx->r7));
}

RECOMP_FUNC void light_zone_find(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t first = arg_word(rdram, ctx, 4);
    ctx->r2 = reg_of(zone_at(rdram, ctx, S32(ctx->r4), S32(ctx->r5), S32(ctx->r6), U32(ctx->r7), first));
}

RECOMP_FUNC void light_object_ambient(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = arg_word(rdram, ctx, 4);
    const uint32_t shade = arg_word(rdram, ctx, 5), flags = arg_word(rdram, ctx, 6);
    write_rgb(rdram, out, point_ambient(rdram, ctx, S32(ctx->r4), S32(ctx->r5), S32(ctx->r6), U32(ctx->r7), shade, flags));
}

RECOMP_FUNC void light_zone_balance(uint8_t* rdram, recomp_context* ctx) {
    const vaddr fill = arg_word(rdram, ctx, 4), tint = arg_word(rdram, ctx, 5);
    const vaddr fill_lift = arg_word(rdram, ctx, 6), ambient_lift = arg_word(rdram, ctx, 7);
    const BalanceValues b = point_balance(rdram, ctx, S32(ctx->r4), S32(ctx->r5), S32(ctx->r6));
    write_rgb(rdram, fill, b.fill_tint);
    write_rgb(rdram, tint, b.ambient_tint);
    write_u8(rdram, fill_lift, b.fill_lift);
    write_u8(rdram, ambient_lift, b.ambient_lift);
}

RECOMP_FUNC void light_point_colour(uint8_t* rdram, recomp_context* ctx) {
    const int32_t x = S32(ctx->r5), y = S32(ctx->r6), z = S32(ctx->r7);
    const uint32_t mask = arg_word(rdram, ctx, 4), out = arg_word(rdram, ctx, 5);
    const uint32_t shade = arg_word(rdram, ctx, 6), flags = arg_word(rdram, ctx, 7);
    const Rgb ambient = object_ambient(rdram, ctx, x, y, z, mask, shade, flags);
    float a[3] = {static_cast<float>(ambient[0]), static_cast<float>(ambient[1]), static_cast<float>(ambient[2])};
    // The loop covers one entry less than the count, so a count of 3 reads entries 0 and 1. The
    // signed type matters for a count of 0, where m - 1 is -1 and nothing runs.
    const int32_t m = read_u8(rdram, lg::scene_light_count) & 0x7F;
    for (int32_t i = 0; i < m - 1; i++) {
        const vaddr l = read_u32(rdram, lg::chosen_lights + 4 * static_cast<uint32_t>(i));
        if (l == 0) continue;
        const LightPosition p = light_world_position(rdram, l);
        const float dx = static_cast<float>(p.x - x), dy = static_cast<float>(p.y - y), dz = static_cast<float>(p.z - z);
        // This is the squared distance, so no root is needed. A strength of 100 gives 204800 / d:
        // full weight up to about 452 units, and one half at 640.
        const float d = dx * dx + dy * dy + dz * dz;
        // A light at the point itself weighs 1 (an infinite weight clamped);
        // one of strength 0 there gives 0/0, whose NaN the conversion below
        // turns into a defined byte.
        float w = load(rdram, l, lr::strength) * 2048.0f / d;
        if (w > 1.0f) w = 1.0f;
        for (uint32_t c = 0; c < 3; c++) a[c] += w * load(rdram, l, lr::colour[c]);
    }
    // The sum is capped only here, after the last light, so the order of the lights does not cut
    // the total early.
    for (uint32_t c = 0; c < 3; c++) write_u8(rdram, out + c, static_cast<uint8_t>(std::min(trunc_w_s(a[c]), 255)));
}

RECOMP_FUNC void entity_action_ambient_dim(uint8_t* rdram, recomp_context* ctx) {
    ease_ambient(rdram, ctx, {97.0f, 96.0f, 98.0f});
}

RECOMP_FUNC void entity_action_ambient_bright(uint8_t* rdram, recomp_context* ctx) {
    ease_ambient(rdram, ctx, {229.0f, 253.0f, 160.0f});
}

RECOMP_FUNC void entity_action_ambient_pulse(uint8_t* rdram, recomp_context* ctx) {
    const float phase = read_f32(rdram, lg::ambient_pulse_phase);
    const float s = fn::sinf(rdram, ctx, phase);
    // With the sine between -1 and 1 the targets swing over 98 to 157, 38 to 180 and 0 to 52.
    ease_ambient(rdram, ctx, {127.5f + 29.5f * s, 109.0f + 71.0f * s, 26.0f + 26.0f * s});
    // The colour uses the old phase; the advanced one is stored for the next call. Scaling by
    // frame time keeps the pulse speed independent of the frame rate.
    const float step = read_f32(rdram, lg::ambient_pulse_rate) * read_f32(rdram, character_frame::frame_time);
    write_f32(rdram, lg::ambient_pulse_phase, fn::wrap_angle_360(rdram, ctx, phase + step));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(ambient_color_request, 0x1515D4D4, 76),
    GAME_FUNC(light_object_ambient, 0x1515E278, 452),
    GAME_FUNC(light_zone_balance, 0x1515E43C, 264),
    GAME_FUNC(light_point_colour, 0x1515E888, 764),
    GAME_FUNC(light_zone_find, 0x1515EB84, 244),
    GAME_FUNC(entity_action_ambient_dim, 0x1515F338, 652),
    GAME_FUNC(entity_action_ambient_bright, 0x1515F5C4, 652),
    GAME_FUNC(entity_action_ambient_pulse, 0x1515F850, 1360),
};
} // namespace

// A const at namespace scope is private to its file by default; extern makes this table linkable
// from others.
extern const FunctionTable light_ambient_functions = functions;

} // namespace game
