/*
 * Drives three gates whose speed follows the elapsed frame ticks: one that rises, one that slides
 * along z, and a door of four leaves that part in two stages. Each records its rest position on
 * its first run and measures its limits from that, so the object must be at rest, or in place,
 * when first updated. The first two keep a first-run flag in update_state_a and take their command
 * from update_state; the door packs its rest position into update_state_a and follows the object's
 * state.
 */
#include "game/setpieces/gates.h"

#include <algorithm>

#include "game/frame.h"
#include "game/setpieces/handler_fields.h"

namespace game {

using setpieces::Object;

namespace {
constexpr uint32_t y_at = dbobj::pos + 2, z_at = dbobj::pos + 4;
constexpr int32_t full = 13;  // progress of a fully parted pair of leaves
} // namespace

// A non-zero update_state raises the gate to 500 above rest, and zero lowers it back. Rising is
// five times as fast as falling: at 2 ticks the step is 8, so the gate climbs 40 or sinks 8 per
// call.
RECOMP_FUNC void portcullis_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    if (o.u32(dbobj::update_state_a) == 0) o.f32(dbobj::update_state_b, static_cast<float>(o.s16(y_at)));
    const float rest = o.f32(dbobj::update_state_b);
    float step = static_cast<float>(setpieces::frame_ticks(rdram)) * 4.0f;
    // A non-zero parameter gives a slow gate, at a quarter of the speed.
    if (o.params() != 0) step *= 0.25f;
    const float y = static_cast<float>(o.s16(y_at));
    if (o.u32(dbobj::update_state) != 0) {
        int32_t up = setpieces::trunc(y + step * 5.0f);
        // From rest 100 and y 590, a climb of 40 would reach 630 and is held at 600. Collision is
        // switched off only when this limit cuts a step short.
        if (static_cast<float>(up) > rest + 500.0f) {
            up = setpieces::trunc(rest + 500.0f);
            o.u8(dbobj::no_collision, 1);
        }
        o.s16(y_at, up);
    } else {
        int32_t down = setpieces::trunc(y - step);
        if (static_cast<float>(down) < rest) down = setpieces::trunc(rest);
        o.s16(y_at, down);
    }
    o.u32(dbobj::update_state_a, 1);
}

// Here zero in update_state means open and non-zero means back to rest, the reverse of what raises
// the portcullis.
RECOMP_FUNC void sliding_gate_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    if (o.u32(dbobj::update_state_a) == 0) o.f32(dbobj::update_state_b, static_cast<float>(o.s16(z_at)));
    const float rest = o.f32(dbobj::update_state_b);
    const float step = static_cast<float>(setpieces::frame_ticks(rdram)) * 4.0f;
    const bool even = (o.u8(dbobj::id) & 1) == 0;
    // Even ids open toward lower z and odd ids toward higher z, so two gates with neighbouring ids
    // part. The limit tests below flip with the same parity.
    const float d = even ? 1.0f : -1.0f;
    const float z = static_cast<float>(o.s16(z_at));
    int32_t next;
    if (o.u32(dbobj::update_state) == 0) {
        next = setpieces::trunc(z - d * step);
        const float open = even ? rest - 350.0f : rest + 350.0f;
        if (even ? static_cast<float>(next) < open : static_cast<float>(next) > open) next = setpieces::trunc(open);
    } else {
        next = setpieces::trunc(z + d * step);
        if (even ? static_cast<float>(next) > rest : static_cast<float>(next) < rest) next = setpieces::trunc(rest);
    }
    o.s16(z_at, next);
    o.u32(dbobj::update_state_a, 1);
}

// Counts two progress values from 0 to 13: a for the leader and leaf 1, which part along y, and b
// for leaves 2 and 3, which part along x. All offsets are taken from the leader's rest position.
RECOMP_FUNC void four_leaf_door_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    uint32_t s = o.state();
    if (o.locked()) {
        // A lock met in mid-move stops the leaves where they are, because states 0 and 3 leave a
        // and b unchanged.
        if (s == 2) s = 0;
        if (s == 1) s = 3;
    }
    const int32_t travel = setpieces::trunc(static_cast<float>(o.s32(dbobj::routine_params)) * o.f32(dbobj::scale + 4));
    const int32_t ticks = setpieces::frame_ticks(rdram);
    int32_t a, b;
    if (o.u32(dbobj::update_state_a) == 0) {
        o.u32(dbobj::update_state_a, (U32(int32_t{o.s16(dbobj::pos)}) & 0xFFFF) | (U32(int32_t{o.s16(y_at)}) << 16));
        // A door that starts open must start with full progress, or its leaves would jump shut.
        a = b = s == 3 ? full : 0;
    } else {
        a = static_cast<int16_t>(o.u32(dbobj::update_state_b));
        b = static_cast<int16_t>(o.u32(dbobj::update_state_b) >> 16);
    }
    if (s == 2) {
        a = std::min(a + ticks, full);
        // The x pair starts once a reaches 9. At 1 tick per call, b begins on call 9 and the door
        // is open on call 21.
        if (a >= 9) {
            b += ticks;
            if (b >= full) {
                b = full;
                s = 3;
            }
        }
    } else if (s == 1) {
        // Closing runs the other way round: b leads, and a follows once b is below 4.
        b = std::max(b - ticks, 0);
        if (b < 4) {
            a -= ticks;
            if (a <= 0) {
                a = 0;
                s = 0;
            }
        }
    }
    const uint32_t rest = o.u32(dbobj::update_state_a);
    const int32_t rx = static_cast<int16_t>(rest), ry = static_cast<int16_t>(rest >> 16);
    o.s16(y_at, ry + low32(int64_t{a} * travel) / full);
    // The leaves are the three records after the leader; a leader too near
    // the table's end moves only the leaves that exist.
    const uint32_t count = read_u32(rdram, dbobj_count);
    // Address 0 stands for a leaf that does not exist and skips its write.
    const auto leaf = [&](uint32_t k) -> vaddr { return o.index() + k < count ? o.at + dbobj::size * k : 0; };
    const int32_t d = low32(int64_t{b} * travel) / full;
    if (const vaddr l1 = leaf(1)) write_u16(rdram, l1 + y_at, static_cast<uint16_t>(ry - low32(int64_t{travel + 1} * a) / full));
    if (const vaddr l2 = leaf(2)) write_u16(rdram, l2 + dbobj::pos, static_cast<uint16_t>(rx - d));
    if (const vaddr l3 = leaf(3)) write_u16(rdram, l3 + dbobj::pos, static_cast<uint16_t>(rx + d));
    // b goes in the high half and a in the low half, as the read at the top expects.
    o.u32(dbobj::update_state_b, (U32(b) << 16) | (U32(a) & 0xFFFF));
    o.state(s);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(portcullis_update, 0x1511EC50, 308),
    GAME_FUNC(sliding_gate_update, 0x1511ED84, 444),
    GAME_FUNC(four_leaf_door_update, 0x1511F4D0, 664),
};
} // namespace

extern const FunctionTable gate_functions = functions;

} // namespace game
