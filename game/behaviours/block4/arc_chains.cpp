// Arc chains: the straight line between two points is split into 2^depth
// segments at random fractions, and the chain shows one arc per segment in
// turn, each drawn afresh from the creator's ranges, waiting for one to end
// (its release callback clears the chain's pointer) before the next.
#include "game/behaviours/block4/arcs.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/gfx/matrix.h"
#include "game/tables.h"
#include "game/behaviours/common/angles.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace ch = arc_chain;
namespace cr = arc_chain_ranges;
namespace ap = arc_params;
namespace so = simple_object;

// Beyond this the chain's payload would not fit in console RAM (and its
// size would wrap in 32 bits): such a depth makes no chain.
constexpr uint32_t max_points = (ram_end - ram_start) / 12;

// Points are packed x, y, z floats, 12 bytes each, so point 3 starts 36 bytes into the array. The
// array's address is read from the payload, so arc_chain_create must store it before the first
// call. The index is taken as given.
vaddr point_at(uint8_t* rdram, vaddr payload, int32_t i) {
    return load(rdram, payload, ch::points) + 12 * U32(i);
}

// One control arm: a random yaw, a pitch about a quarter turn up and a
// length from the ranges, three draws in that order.
Vec3 arm(uint8_t* rdram, recomp_context* ctx, vaddr ranges, vaddr out) {
    const uint32_t yaw = draw_u32(rdram, ctx) & 0xFF;
    const int32_t spread = load(rdram, ranges, cr::arm_pitch_spread);
    // Centres the draw on -64, a quarter turn when 256 steps make a full one. With a spread of 32,
    // a draw of 0 gives -80 and a draw of 16 gives -64.
    const int32_t pitch = draw_range(rdram, ctx, 0, spread) - (spread >> 1) - 64;
    const float length = load(rdram, ranges, cr::arm_min) + draw_unit(rdram, ctx) * load(rdram, ranges, cr::arm_range);
    // The out memory is only a landing place for the vector, so one buffer can serve both arms of
    // an arc.
    fn::dir_from_angles(rdram, ctx, yaw, U32(pitch), length, into(out));
    return read_vec3(rdram, out);
}

} // namespace

// Returns the chain in r2, or zero if none was made. The caller's ranges and end points are copied
// into the chain, so they need not outlive the call.
RECOMP_FUNC void arc_chain_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4), end = U32(ctx->r5);
    const uint32_t depth = U32(ctx->r6);
    const vaddr ranges = U32(ctx->r7);
    const float spread = arg_float(rdram, ctx, 4);
    const uint32_t sub_kind = arg_word(rdram, ctx, 5) & 0xFF, tag = arg_word(rdram, ctx, 6) & 0xFF,
                   group = arg_word(rdram, ctx, 7);
    // Set first so that both early returns report no chain.
    ctx->r2 = 0;
    // The shift takes the low five bits of the depth, as the console's does.
    const uint32_t count = (1u << (depth & 31)) + 1;
    // A depth of 3 gives 9 points: the ends of 8 segments, neighbours sharing a point. A depth of
    // 0 gives 2 points and a single segment.
    if (count > max_points) return;
    // The payload is 72 bytes plus 12 a point, so 180 bytes for 9 points.
    const vaddr chain = U32(fn::spawn_simple_object(rdram, ctx, 0u, U32(-1), U32(ch::update_index), U32(-1), 0u,
                                                    uint32_t{ch::kind}, 72 + 12 * count, tag, group));
    if (chain == 0) return;
    const vaddr payload = chain + so::payload;
    store(rdram, payload, ch::point_count, static_cast<int32_t>(count));
    store(rdram, payload, ch::segment, 0);
    store(rdram, payload, ch::current_arc, 0u);
    fn::memcpy(rdram, ctx, into(payload + ch::ranges), ptr(ranges), ch::ranges_size);
    store(rdram, payload, ch::sub_kind, static_cast<uint8_t>(sub_kind));
    store(rdram, payload, ch::points, payload + ch::first_point);
    // Both ends must be in place before the subdivision, which derives each inner point from the
    // two around it.
    write_vec3(rdram, point_at(rdram, payload, 0), read_vec3(rdram, start));
    write_vec3(rdram, point_at(rdram, payload, static_cast<int32_t>(count - 1)), read_vec3(rdram, end));
    fn::arc_chain_subdivide(rdram, ctx, ptr(chain), 0u, count - 1, spread);
    ctx->r2 = reg_of(chain);
}

// Fills the points strictly between low and high. It places one between them, calls itself for the
// lower part and loops on for the upper, so only the lower parts use stack. For 0 to 8 it places
// 4, then everything in 0 to 4, then everything in 4 to 8. Neighbouring indices have nothing
// between them and end the work.
RECOMP_FUNC void arc_chain_subdivide(uint8_t* rdram, recomp_context* ctx) {
    const vaddr chain = U32(ctx->r4), payload = chain + so::payload;
    int32_t low = static_cast<int16_t>(ctx->r5);
    const int32_t high = static_cast<int16_t>(ctx->r6);
    const float spread = bits_float(ctx->r7);
    while (high - low >= 2) {
        const int32_t mid = low + ((high - low) >> 1);
        // Centres the fraction on one half. With a spread of 0.25, a draw of 0 gives 0.25 and a
        // draw of 0.5 gives 0.5; a spread of 0 always halves the segment.
        const float f = draw_unit(rdram, ctx) * (spread + spread) + (0.5f - spread);
        const Vec3 a = read_vec3(rdram, point_at(rdram, payload, low)), b = read_vec3(rdram, point_at(rdram, payload, high));
        write_vec3(rdram, point_at(rdram, payload, mid),
                   {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f});
        // The lower part is finished before the upper one starts. Changing that order would hand
        // the random draws to different points.
        fn::arc_chain_subdivide(rdram, ctx, ptr(chain), U32(low), U32(mid), spread);
        low = mid;
    }
}

// Starts the next arc once current_arc is zero, and does nothing while one is still showing.
// arc_chain_arc_ended is what clears that field.
RECOMP_FUNC void arc_chain_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr chain = U32(ctx->r4), payload = chain + so::payload, ranges = payload + ch::ranges;
    if (load(rdram, payload, ch::current_arc) != 0) return;
    const int32_t segment = load(rdram, payload, ch::segment);
    // There is one segment fewer than there are points: 5 points give segments 0 to 3, and a count
    // of 4 means they are used up. The chain then gets a timer already below zero and the flag
    // that makes it count down.
    if (segment >= load(rdram, payload, ch::point_count) - 1) {
        store(rdram, chain, so::timer, -1);
        store(rdram, chain, so::flags, static_cast<uint8_t>(load(rdram, chain, so::flags) | so::counts_down));
        return;
    }
    // The frame holds the parameter block and, behind it, room for the vector that arm writes.
    StackFrame frame(rdram, ctx, ap::size + 16);
    const vaddr p = frame.at(0), v = frame.at(ap::size);
    // Stack memory holds leftovers, so the whole block is cleared for the fields not set below.
    for (uint32_t i = 0; i < ap::size; i += 4) write_u32(rdram, p + i, 0);
    store(rdram, p, ap::half_width,
          load(rdram, ranges, cr::width_min) + draw_unit(rdram, ctx) * load(rdram, ranges, cr::width_range));
    store(rdram, p, ap::jitter, load(rdram, ranges, cr::jitter));
    const Vec3 p0 = read_vec3(rdram, point_at(rdram, payload, segment));
    write_vec3(rdram, p + ap::p0, p0);
    const Vec3 a1 = arm(rdram, ctx, ranges, v);
    // Each inner control point hangs off its own end: p1 off p0 and p2 off p3. As p3 is the point
    // where the next segment starts, successive arcs meet there however their arms fall.
    write_vec3(rdram, p + ap::p1, {p0.x + a1.x, p0.y + a1.y, p0.z + a1.z});
    const Vec3 p3 = read_vec3(rdram, point_at(rdram, payload, segment + 1));
    write_vec3(rdram, p + ap::p3, p3);
    const Vec3 a2 = arm(rdram, ctx, ranges, v);
    write_vec3(rdram, p + ap::p2, {p3.x + a2.x, p3.y + a2.y, p3.z + a2.z});
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, p + ap::color + i, read_u8(rdram, ranges + cr::rgb + i));
    store(rdram, p, ap::lifetime,
          static_cast<int16_t>(draw_range(rdram, ctx, load(rdram, ranges, cr::life_min), load(rdram, ranges, cr::life_range))));
    write_u8(rdram, p + ap::color + 3,
             static_cast<uint8_t>(draw_range(rdram, ctx, load(rdram, ranges, cr::alpha_min), load(rdram, ranges, cr::alpha_range))));
    store(rdram, p, ap::samples, draw_range(rdram, ctx, load(rdram, ranges, cr::samples_min), load(rdram, ranges, cr::samples_range)));
    // Makes arc_update count the lifetime down and destroy the arc. Without it the arc would not
    // run out by itself and the chain would wait on this segment.
    store(rdram, p, ap::flags, ap::counts_down);
    // No per-frame callback: the ends of a chain's arc stay where they are, so its curve is
    // sampled once.
    store(rdram, p, ap::frame_cb, -1);
    store(rdram, p, ap::rejitter_min, load(rdram, ranges, cr::rejitter_min));
    store(rdram, p, ap::rejitter_range, load(rdram, ranges, cr::rejitter_range));
    store(rdram, p, ap::kind, static_cast<uint8_t>(arc_data::kind_chain_link));
    // The 4 extra bytes hold the link back to the chain. The arc's tag and group come from the
    // chain's own bytes.
    const vaddr arc = U32(fn::arc_create(rdram, ctx, ptr(p), 4u, uint32_t{read_u8(rdram, chain + 0x0C)},
                                         uint32_t{read_u8(rdram, chain + 0x01)}));
    // A failed creation stores zero, and the segment still advances below, so the next update goes
    // on to the following segment instead of trying this one again.
    store(rdram, payload, ch::current_arc, arc);
    if (arc != 0) write_u32(rdram, load(rdram, arc, arc_effect::extra), chain);
    store(rdram, payload, ch::segment, segment + 1);
}

// Follows the link in the arc's extra bytes back to the chain and marks it free for another arc.
// The segment number was already advanced when this arc was made, so nothing else needs changing.
RECOMP_FUNC void arc_chain_arc_ended(uint8_t* rdram, recomp_context* ctx) {
    const vaddr arc = U32(ctx->r4);
    const vaddr chain = read_u32(rdram, load(rdram, arc, arc_effect::extra));
    if (chain != 0) store(rdram, chain + so::payload, ch::current_arc, 0u);
}

// Takes the arc still showing down with its chain, so that it does not outlive the object its link
// points to.
RECOMP_FUNC void arc_chain_release(uint8_t* rdram, recomp_context* ctx) {
    if (const vaddr arc = load(rdram, U32(ctx->r4) + so::payload, ch::current_arc)) fn::object_destroy(rdram, ctx, into(arc));
}

// The release comes first because it reads the chain's payload, which must still be there.
RECOMP_FUNC void arc_chain_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr chain = U32(ctx->r4);
    fn::arc_chain_release(rdram, ctx, into(chain));
    fn::simple_object_destroy_retire(rdram, ctx, into(chain));
}

// The same order as arc_chain_destroy_retire, but the chain is freed instead of retired.
RECOMP_FUNC void arc_chain_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr chain = U32(ctx->r4);
    fn::arc_chain_release(rdram, ctx, into(chain));
    fn::simple_object_destroy_free(rdram, ctx, ptr(chain));
}

// Passes the message on to the routine that the chain's sub_kind picks from a table of 4-byte
// addresses. A zero entry means the message is ignored.
RECOMP_FUNC void arc_chain_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr chain = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    const uint32_t sub_kind = load(rdram, chain + so::payload, ch::sub_kind);
    const vaddr handler = read_u32(rdram, ch::message_callbacks + 4 * sub_kind);
    if (handler != 0) call_address(rdram, ctx, handler, chain, data, code);
}

namespace {
// Each row gives a routine, its address and its length in bytes: 0x15106F98 plus 352 is
// 0x151070F8, where the next row starts.
const GameFunction functions[] = {
    GAME_FUNC(arc_chain_create, 0x15106F98, 352),
    GAME_FUNC(arc_chain_subdivide, 0x151070F8, 452),
    GAME_FUNC(arc_chain_update, 0x151072BC, 840),
    GAME_FUNC(arc_chain_arc_ended, 0x15107604, 24),
    GAME_FUNC(arc_chain_release, 0x1510761C, 48),
    GAME_FUNC(arc_chain_destroy_retire, 0x1510764C, 44),
    GAME_FUNC(arc_chain_destroy_free, 0x15107678, 44),
    GAME_FUNC(arc_chain_message, 0x151076A4, 92),
};
} // namespace

// A const at namespace scope is private to its source file by default; extern makes the table
// visible to the rest of the program.
extern const FunctionTable arc_chain_functions = functions;

} // namespace game
