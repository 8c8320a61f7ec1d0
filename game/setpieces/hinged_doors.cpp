/*
 * Turns hinged doors towards their open or shut limit on command, and rocks swinging signs on a
 * sine. func_1511E780 reads the command, updates the state and plays a sound when the direction
 * reverses, then picks the motion by kind: move_door for the kinds that door_kind knows,
 * swing_sign for kinds 10 to 13. One object field serves both, as a door's rest angle or a sign's
 * phase. The first-call flag is set only after the motion, because move_door has to see it clear
 * once.
 */
#include "game/setpieces/hinged_doors.h"

#include "game/frame.h"
#include "game/setpieces/handler_fields.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/trig.h"

namespace game {

using setpieces::Object;
namespace hd = hinged_door_data;

namespace {

constexpr uint32_t yaw = dbobj::angles + 4, roll = dbobj::angles + 8;

// How a door kind turns: the angle it moves, the sign of its opening, and
// its open limit (an offset from the rest angle, or a fixed angle).
struct DoorKind {
    uint32_t angle;
    float rate;
    float opens;  // +1 when opening raises the angle
    float range;  // open limit: rest + opens x range, unless fixed
    bool fixed_limit;
    float limit;
};

// Kinds without an entry return false and leave out untouched.
bool door_kind(int32_t k, DoorKind& out) {
    switch (k) {
    case 0: out = {roll, 6.0f, -1.0f, 0.0f, true, -110.0f}; return true;
    case 2: out = {yaw, 6.0f, 1.0f, 80.0f, false, 0.0f}; return true;
    case 3: out = {yaw, 3.0f, -1.0f, 0.0f, true, 260.0f}; return true;
    case 4: out = {yaw, 6.0f, -1.0f, 80.0f, false, 0.0f}; return true;
    case 6: out = {yaw, 3.0f, -1.0f, 82.0f, false, 0.0f}; return true;
    case 7: out = {yaw, 6.0f, -1.0f, 70.0f, false, 0.0f}; return true;
    case 8: out = {yaw, 6.0f, 1.0f, 70.0f, false, 0.0f}; return true;
    default: return false;
    }
}

// Moves a door kind by step; the limits set the state. Kinds 2, 3 and 8
// test their open limit first, the others their shut limit first.
uint32_t move_door(const Object& o, const DoorKind& d, int32_t k, float step, uint32_t s) {
    // The first call takes the door's placed angle as its shut position. Repeating this later
    // would make a half-open door treat its current angle as shut.
    if (o.s32(dbobj::update_state_a) == 0) o.f32(dbobj::update_state_b, o.f32(d.angle));
    const float rest = o.f32(dbobj::update_state_b);
    const float open = d.fixed_limit ? d.limit : rest + d.opens * d.range;
    // The step is in ticks, negative when shutting. A kind 4 door resting at 90 has its open limit
    // at 10, and two ticks of opening take it to 78.
    float a = o.f32(d.angle) + d.opens * step * d.rate;
    // Both tests are strict, so a door landing exactly on a limit keeps its moving state until a
    // later step pushes it past.
    const auto past_open = [&] { return d.opens > 0.0f ? a > open : a < open; };
    const auto past_shut = [&] { return d.opens > 0.0f ? a < rest : a > rest; };
    // The order matters only when the rest angle lies beyond the open limit, which a fixed limit
    // allows; the later test then has the last word.
    const bool shut_first = k != 2 && k != 3 && k != 8;
    if (shut_first && past_shut()) {
        a = rest;
        s = 0;
    }
    if (past_open()) {
        a = open;
        s = 3;
    }
    if (!shut_first && past_shut()) {
        a = rest;
        s = 0;
    }
    o.f32(d.angle, a);
    return s;
}

float sin_of(uint8_t* rdram, recomp_context* ctx, float radians) {
    return fn::sinf(rdram, ctx, radians);
}

void swing_sign(uint8_t* rdram, recomp_context* ctx, const Object& o, int32_t k) {
    const float ticks = static_cast<float>(setpieces::frame_ticks(rdram));
    float phase = o.f32(dbobj::update_state_b);
    if (k <= 11) {
        if (k == 10) phase += read_f32(rdram, hd::kind10_drift);
        phase += read_f32(rdram, hd::swing_phase_10_11) * ticks;
        o.f32(roll, sin_of(rdram, ctx, phase) * 10.0f);
        if (phase > read_f32(rdram, hd::gust_threshold)) {
            // The mask keeps a single bit, so n is 1 or 5 and the phase drops by one or five gust
            // steps. The roll for this call was already set from the phase before the drop.
            const uint32_t n = (U32(fn::rand_u32(rdram, ctx)) & 4) + 1;
            phase -= read_f32(rdram, hd::gust_step) * static_cast<float>(n);
            fn::object_sound_update(rdram, ctx, into(o.at), U32(hd::gust_sound), 8000u, 150u, 600u, 0u);
        }
    } else {
        if (k == 12) phase += read_f32(rdram, hd::kind12_drift);
        phase += read_f32(rdram, hd::swing_phase_12_13) * ticks;
        const double offset = std::bit_cast<double>(read_u64(rdram, hd::sign_offset));
        o.f32(roll, static_cast<float>(offset - static_cast<double>(sin_of(rdram, ctx, phase)) * 10.0));
    }
    o.f32(dbobj::update_state_b, phase);
}

} // namespace

RECOMP_FUNC void func_1511E780(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    uint32_t s = o.state();
    const int32_t command = o.s32(dbobj::update_state);
    // A command other than 0 or 1 keeps this value. A kind 2 door is then asked to turn 540
    // degrees per tick, so it is clamped to its open limit at once, in state 3 and without a
    // sound.
    float direction = 90.0f;
    int32_t entry = -1;
    if (command == 1) {
        direction = 1.0f;
        // Only a door that is shut or shutting passes this test, and the new state fails it next
        // time, so the sound plays once per reversal.
        if (s < 2) {
            s = 2;
            entry = 0;
        }
    } else if (command == 0) {
        direction = -1.0f;
        if (s >= 2) {
            s = 1;
            entry = 1;
        }
    }
    if (entry >= 0) {
        // The low half of the parameters picks a 12-byte row: the opening sound is at its start,
        // the closing sound 2 bytes in. A value of 0 or less plays nothing.
        const uint32_t row = o.params() & 0xFFFF;
        const int16_t sound = read_s16(rdram, setpiece_at::door_sound_table + 12 * row + 2 * U32(entry));
        if (sound > 0) {
            fn::object_sound_update(rdram, ctx, into(o.at), U32(int32_t{sound}), 24000u, 200u, 2500u, 0u);
        }
    }
    const float step = direction * static_cast<float>(setpieces::frame_ticks(rdram));
    const int32_t k = static_cast<int16_t>(o.params() >> 16);
    DoorKind d{};
    if (door_kind(k, d)) {
        s = move_door(o, d, k, step, s);
    } else if (k >= 10 && k <= 13) {
        swing_sign(rdram, ctx, o, k);
    }
    o.u32(dbobj::update_state_a, 1);
    o.state(s);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_1511E780, 0x1511E780, 1232),
};
} // namespace

extern const FunctionTable hinged_door_functions = functions;

} // namespace game
