/*
 * Walks the points of a line, a stepped ring, a random flat arc or a random upright arc and calls
 * a callback for each one. Each entry point decodes its geometry from registers and argument
 * words, then builds a Pattern, which looks up the callback and keeps the values that are the same
 * for all points. The loop computes a point and passes it to spawn; a zero answer from the
 * callback ends the walk early. Angles are bytes, 256 to the full circle.
 */
#include "game/attach_effects/spawn_patterns.h"

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"

namespace game {

namespace {

// A float count of 2^24 or more never runs out (subtracting 1.0 leaves it
// as it is), and the point index is a halfword: a line stops after as many
// points as the index can number.
constexpr uint32_t line_point_limit = 0x8000;
RefusalLog endless_line_log("spawn line with more points than its index counts: cut short");

// What every point of one pattern hands its callback besides the point.
struct Pattern {
    // Passed to the callback first, so one callback can tell which shape is calling it.
    SpawnPattern code;
    vaddr callback;  // 0: the points are skipped
    Vec3 origin;
    // f1 is kept as the raw argument word and handed on unchanged, with no conversion between
    // integer and float.
    uint32_t w1, f1, w2, b1;

    // kind_arg is the number of the first of five argument words in a row: kind, w1, f1, w2, b1. A
    // line starts them at 7 and so ends at 11; the upright arc has one more argument of its own
    // and starts them at 8.
    Pattern(uint8_t* rdram, const recomp_context* ctx, SpawnPattern pattern, Vec3 at, unsigned kind_arg)
        : code(pattern), origin(at) {
        const uint32_t kind = arg_word(rdram, ctx, kind_arg) & 0xFF;
        callback = read_u32(rdram, spawn_pattern_data::spawn_callback_table + 4 * kind);
        w1 = arg_word(rdram, ctx, kind_arg + 1);
        f1 = arg_word(rdram, ctx, kind_arg + 2);
        w2 = arg_word(rdram, ctx, kind_arg + 3);
        b1 = arg_word(rdram, ctx, kind_arg + 4) & 0xFF;
    }

    // False when the callback asks the pattern to stop.
    bool spawn(uint8_t* rdram, recomp_context* ctx, int16_t index, const Vec3& p, uint32_t angle, uint32_t second,
               float radius) const {
        // Answering true lets the walk run its whole course, so a random arc makes its draws even
        // when there is no callback.
        if (callback == 0) return true;
        // Floats go as their bit patterns and the index is widened with its sign. The argument
        // order is the contract with every callback in the table.
        const gpr go =
            call_address(rdram, ctx, callback, static_cast<uint32_t>(code), static_cast<uint32_t>(int32_t{index}),
                         float_bits(p.x), float_bits(p.y), float_bits(p.z), float_bits(origin.x), float_bits(origin.y),
                         float_bits(origin.z), angle, second, float_bits(radius), w1, f1, w2, b1);
        return U32(go) != 0;
    }
};

// The three leading floats travel in f12, f14 and a2.
Vec3 origin_of(const recomp_context* ctx) { return {ctx->f12.fl, ctx->f14.fl, bits_float(ctx->r6)}; }

// One angle a random arc draws from A..B, a range that wraps past 255
// running round the circle.
uint32_t arc_angle(uint8_t* rdram, recomp_context* ctx, int16_t a, int16_t b) {
    // Taking the smaller bound as base makes the order of A and B irrelevant. The mask folds the
    // result onto the circle: bounds 240 and 270 give base 240 and range 30, and a drawn 265
    // becomes 9. Negative bounds work too: -10 becomes 246.
    const int16_t base = a < b ? a : b;
    const int16_t range = static_cast<int16_t>(a < b ? b - a : a - b);
    return static_cast<uint32_t>(draw_range(rdram, ctx, base, range)) & 0xFF;
}

} // namespace

// Places count points from first to last, both ends included. From x = 0 to x = 10 with a count of
// 5 there are 4 spans of 2.5, giving 0, 2.5, 5, 7.5 and 10. The callback gets the first point as
// its origin, with zero for both angles and the radius.
RECOMP_FUNC void line_spawn_callback(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 first = origin_of(ctx);
    const Vec3 last{arg_float(rdram, ctx, 3), arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5)};
    const float count = arg_float(rdram, ctx, 6);
    const Pattern pattern(rdram, ctx, SpawnPattern::line, first, 7);
    // A count below 2 spawns nothing, which also keeps the divisor below at 1 or more.
    if (count < 2.0f) return;
    const float spans = count - 1.0f;
    const Vec3 step{(last.x - first.x) / spans, (last.y - first.y) / spans, (last.z - first.z) / spans};
    Vec3 p = first;
    float remaining = count;
    uint32_t i = 0;
    do {
        // Tested before the call, so the highest index handed out is 0x7FFF; the next one would
        // turn negative as a halfword.
        if (i == line_point_limit) return endless_line_log.report();
        if (!pattern.spawn(rdram, ctx, static_cast<int16_t>(i), p, 0, 0, 0.0f)) return;
        remaining -= 1.0f;
        i++;
        p = {p.x + step.x, p.y + step.y, p.z + step.z};
    } while (remaining > 0.0f);
}

// The step is a signed byte, so the ring can be walked either way. A count of zero or less spawns
// nothing.
RECOMP_FUNC void ring_step_spawn_callback(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 centre = origin_of(ctx);
    const float radius = bits_float(ctx->r7);
    const uint32_t start = arg_word(rdram, ctx, 4) & 0xFF;
    const int32_t step = static_cast<int8_t>(arg_word(rdram, ctx, 5));
    const int16_t count = static_cast<int16_t>(arg_word(rdram, ctx, 6));
    const Pattern pattern(rdram, ctx, SpawnPattern::stepped_ring, centre, 7);
    uint32_t a = start;
    for (int16_t i = 0; i < count; i++) {
        // Taking 64 off the angle is a quarter turn, which turns the cosine into a sine. Angle 0
        // therefore lies at z + radius and angle 64 at x + radius, all at the centre's height.
        const Vec3 p{centre.x + radius * cosine_of_byte_angle(rdram, ctx, (a - 64) & 0xFF), centre.y,
                     centre.z + radius * cosine_of_byte_angle(rdram, ctx, a)};
        if (!pattern.spawn(rdram, ctx, i, p, a, start, radius)) return;
        // The mask wraps in both directions: 250 + 10 gives 4, and 4 - 10 gives 250.
        a = (a + static_cast<uint32_t>(step)) & 0xFF;
    }
}

// Like the stepped ring, but every point draws its own angle between the bounds, so points come in
// no order and may coincide. Draws and callback calls alternate. The second angle handed on is
// bound A as given, sign kept and not folded to a byte.
RECOMP_FUNC void ring_spawn_callback(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 centre = origin_of(ctx);
    const float radius = bits_float(ctx->r7);
    const int16_t a_bound = static_cast<int16_t>(arg_word(rdram, ctx, 4));
    const int16_t b_bound = static_cast<int16_t>(arg_word(rdram, ctx, 5));
    const int16_t count = static_cast<int16_t>(arg_word(rdram, ctx, 6));
    const Pattern pattern(rdram, ctx, SpawnPattern::random_arc, centre, 7);
    for (int16_t i = 0; i < count; i++) {
        const uint32_t a = arc_angle(rdram, ctx, a_bound, b_bound);
        const Vec3 p{centre.x + radius * cosine_of_byte_angle(rdram, ctx, (a - 64) & 0xFF), centre.y,
                     centre.z + radius * cosine_of_byte_angle(rdram, ctx, a)};
        if (!pattern.spawn(rdram, ctx, i, p, a, static_cast<uint32_t>(int32_t{a_bound}), radius)) return;
    }
}

// The arc stands upright in the vertical plane that the heading selects. Heading is a further
// argument before the two bounds, which moves the count to word 7.
RECOMP_FUNC void arc_spawn_callback(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 centre = origin_of(ctx);
    const float radius = bits_float(ctx->r7);
    const int16_t heading = static_cast<int16_t>(arg_word(rdram, ctx, 4));
    const int16_t a_bound = static_cast<int16_t>(arg_word(rdram, ctx, 5));
    const int16_t b_bound = static_cast<int16_t>(arg_word(rdram, ctx, 6));
    const int16_t count = static_cast<int16_t>(arg_word(rdram, ctx, 7));
    const Pattern pattern(rdram, ctx, SpawnPattern::random_vertical_arc, centre, 8);
    const uint32_t h = static_cast<uint32_t>(heading);
    // The heading splits the radius between x and z once, ahead of the loop. Heading 64 puts all
    // of it in x and none in z.
    const float across = radius * cosine_of_byte_angle(rdram, ctx, (h - 64) & 0xFF);
    const float along = radius * cosine_of_byte_angle(rdram, ctx, h & 0xFF);
    for (int16_t i = 0; i < count; i++) {
        const uint32_t a = arc_angle(rdram, ctx, a_bound, b_bound);
        const float level = cosine_of_byte_angle(rdram, ctx, a);
        // Angle 0 lies straight out along the heading at the centre's height. The sine is
        // subtracted from y, so angle 64 has the lowest y, a full radius under the centre.
        const Vec3 p{centre.x + across * level, centre.y - radius * cosine_of_byte_angle(rdram, ctx, (a - 64) & 0xFF),
                     centre.z + along * level};
        if (!pattern.spawn(rdram, ctx, i, p, a, static_cast<uint32_t>(int32_t{heading}), radius)) return;
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(ring_step_spawn_callback, 0x1514C2F0, 384),
    GAME_FUNC(line_spawn_callback, 0x1514C470, 520),
    GAME_FUNC(ring_spawn_callback, 0x1514C678, 480),
    GAME_FUNC(arc_spawn_callback, 0x1514C858, 552),
};
} // namespace

extern const FunctionTable spawn_pattern_functions = functions;

} // namespace game
