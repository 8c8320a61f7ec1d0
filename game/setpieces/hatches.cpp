/*
 * Swings hatches between shut at 0 degrees and an open angle, and passes on how far they have
 * opened as levels for an effect table and a colour blend. The two swing handlers follow one path:
 * swing_start turns the object's state into a target, the handler advances angle and velocity and
 * bounces at the target, and output stores the angle and reports the levels. Velocity and tuning
 * live in the object's fields, so a swing carries on from call to call. A third handler reads a
 * level back from the table and uses it as an object's opacity.
 */
#include "game/setpieces/hatches.h"

#include <algorithm>
#include <cmath>

#include "game/frame.h"
#include "game/setpieces/handler_fields.h"
#include "game/audio/positioned_sounds.h"
#include "game/emitters/effect_table.h"
#include "game/hud/angles.h"
#include "game/lights/quad_effects.h"
#include "game/framework/colour_blends.h"
#include "game/gfx/setpiece_links.h"

namespace game {

using setpieces::Object;
namespace hd = hatch_data;

namespace {

constexpr uint32_t roll = dbobj::angles + 8;

struct Swing {
    uint32_t state;
    float target, a, v;
    bool moving;  // false when at rest on its target
};

// The door family's start: target by state, states 0 and 3 snapped.
Swing swing_start(const Object& o, float open) {
    Swing s{o.state(), 0.0f, o.f32(roll), o.f32(dbobj::update_state_b), true};
    s.target = s.state < 2 ? 0.0f : open;
    // A resting state overrides the stored angle, so setting state 0 or 3 from elsewhere puts the
    // hatch on its target in one call, without a swing.
    if (s.state == 0 || s.state == 3) {
        s.v = 0.0f;
        s.a = s.target;
    }
    // Velocity counts too, or a hatch that happens to stand exactly on its target in mid-bounce
    // would stop there.
    s.moving = s.a != s.target || s.v != 0.0f;
    return s;
}

// Corrects by one turn only, which is enough for steps of a few degrees: -2 becomes 358 and 361
// becomes 1.
float wrap_360(float a) {
    if (a < 0.0f) return a + 360.0f;
    if (a >= 360.0f) return a - 360.0f;
    return a;
}

void play_at(uint8_t* rdram, recomp_context* ctx, const Object& o, int32_t sound) {
    fn::sound_play_3d(rdram, ctx, U32(sound), 24000u, 0u, 0u, 0u, U32(int32_t{o.s16(dbobj::pos)}),
                      U32(int32_t{o.s16(dbobj::pos + 2)}), U32(int32_t{o.s16(dbobj::pos + 4)}), 200u, 2500u);
}

// Stores the angle and reports the levels (effect table, colour blend) of
// the output entry, unless nothing moved outside a room's first frame.
void output(uint8_t* rdram, recomp_context* ctx, const Object& o, float a, float open, bool closed_fraction) {
    if (read_u8(rdram, setpiece_at::room_entry_frame) == 0 && a == o.f32(roll)) return;
    o.f32(roll, a);
    // The top byte numbers entries from 1 and uses 0 for no output, hence g - 1 below. A zero open
    // angle must also stop here, as it is the divisor of the next step.
    const uint32_t g = o.params() >> 24;
    if (g == 0 || open == 0.0f) return;
    // c is 1 when shut and 0 when open, and p is the reverse. With open at 90 and the angle at 45
    // both are 0.5, and the blend gets 127. The blend takes p in either mode; only the table value
    // can be flipped.
    const float c = std::fabs((a - open) / open);
    const float p = 1.0f - c;
    fn::effect_table_float_set(rdram, ctx, g - 1, closed_fraction ? c : p);
    fn::level_group_draw(rdram, ctx, U32(setpieces::trunc(p * 255.0f)), g - 1);
}

} // namespace

RECOMP_FUNC void swing_hatch_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    fn::setpiece_link_update(rdram, ctx, into(o.at), 1u);
    const float open = static_cast<float>(static_cast<int16_t>(o.params()));
    Swing s = swing_start(o, open);
    if (s.moving) {
        // Zero stands for unset. The defaults are stored in the object because the bounce below
        // changes the acceleration for later calls.
        if (o.f32(dbobj::update_state_a) == 0.0f) o.f32(dbobj::update_state_a, read_f32(rdram, hd::restitution));
        if (o.f32(dbobj::update_state) == 0.0f) o.f32(dbobj::update_state, read_f32(rdram, hd::acceleration));
        const float k = o.f32(dbobj::update_state_a), g = o.f32(dbobj::update_state);
        // The pull grows with the angle up to 90 degrees, then falls.
        float pull = s.a > 90.0f ? g * (180.0f - s.a) : g * s.a;
        // The pull is 0 at angle 0, so a shut hatch needs this kick to start at all.
        if (s.v == 0.0f) {
            if (s.target == 0.0f) {
                pull += read_f32(rdram, hd::kick_to_shut);
            } else {
                pull += read_f32(rdram, hd::kick_to_open);
                play_at(rdram, ctx, o, hd::opening_sound);
            }
        }
        s.a = s.a + s.v;
        const float d = fn::angle_delta_deg(rdram, ctx, s.a, s.target);
        // With less distance left than the last step covered, the hatch has met its target. It
        // rebounds at k times its speed, and the angle is put exactly on the target only once the
        // rebound is slow enough to stop.
        if (std::fabs(d) < std::fabs(s.v)) {
            s.v = -s.v * k;
            if (std::fabs(s.v) < g * read_f32(rdram, hd::rest_factor)) {
                s.v = 0.0f;
                s.a = s.target;
                s.state = s.target != 0.0f ? 3 : 0;
                if (s.target != 0.0f) play_at(rdram, ctx, o, hd::open_sound);
            } else {
                o.f32(dbobj::update_state, g * 0.5f);  // kept for later swings
            }
            fn::effect_class13_create(rdram, ctx, U32(int32_t{o.s16(dbobj::pos)}), U32(int32_t{o.s16(dbobj::pos + 2)}),
                                      U32(int32_t{o.s16(dbobj::pos + 4)}), 0.15f, 255u, 0u);
        } else {
            s.v = d > 0.0f ? std::min(s.v + pull, 10.0f) : std::max(s.v - pull, -10.0f);
        }
        s.a = wrap_360(s.a);
        o.state(s.state);
    }
    o.f32(dbobj::update_state_b, s.v);
    output(rdram, ctx, o, s.a, open, false);
}

// Differs from swing_hatch_update in its motion: the velocity eases towards a top speed of g
// instead of being pulled by the angle. Defaults are not stored, and the table receives the closed
// fraction.
RECOMP_FUNC void level_group_setpiece(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const float open = static_cast<float>(static_cast<int16_t>(o.params()));
    Swing s = swing_start(o, open);
    if (s.moving) {
        const float k = o.f32(dbobj::update_state_a) != 0.0f ? o.f32(dbobj::update_state_a)
                                                             : read_f32(rdram, hd::eased_restitution);
        const float g = o.f32(dbobj::update_state) != 0.0f ? o.f32(dbobj::update_state) : 0.5f;
        s.a = s.a + s.v;
        const float d = fn::angle_delta_deg(rdram, ctx, s.a, s.target);
        if (std::fabs(d) < std::fabs(s.v)) {
            s.v = -s.v * k;
            if (std::fabs(s.v) < g * read_f32(rdram, hd::eased_rest_factor)) {
                s.v = 0.0f;
                s.a = s.target;
                s.state = s.target != 0.0f ? 3 : 0;
            }
        } else if (d > 0.0f) {
            // Covers a fixed share of the gap to g on each call. With g at 0.5 and a share of 0.1,
            // for example, a velocity of 0 would become 0.05 and then 0.095.
            s.v = s.v + (g - s.v) * read_f32(rdram, hd::ease_up);
        } else {
            s.v = s.v - (g + s.v) * read_f32(rdram, hd::ease_down);
        }
        s.a = wrap_360(s.a);
        o.state(s.state);
    }
    o.f32(dbobj::update_state_b, s.v);
    output(rdram, ctx, o, s.a, open, true);
}

// The level comes back through a word on the game's stack, set to 0 beforehand. The whole
// parameter word is the entry number here, counted from 0, unlike the byte that output reads.
RECOMP_FUNC void effect_level_alpha_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr level = frame.at(0x18);
    write_f32(rdram, level, 0.0f);
    fn::effect_table_float(rdram, ctx, o.params(), into(level));
    const uint32_t alpha = truncation_to_unsigned(read_f32(rdram, level) * 255.0f) & 0xFF;
    // Opacity 0 is never stored: a level of 0 gives 1, and a level of 0.5 gives 127.
    o.u8(dbobj::opacity, alpha == 0 ? 1 : alpha);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(swing_hatch_update, 0x15118F24, 1160),
    GAME_FUNC(level_group_setpiece, 0x1511B51C, 696),
    GAME_FUNC(effect_level_alpha_update, 0x1511BA24, 224),
};
} // namespace

extern const FunctionTable hatch_functions = functions;

} // namespace game
