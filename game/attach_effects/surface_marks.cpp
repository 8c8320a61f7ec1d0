/*
 * Throws a random number of rays from one origin and leaves a splat where a ray meets accepted
 * scenery within reach. Yaw and pitch are drawn for each ray, and the segment test fills a hit
 * record on the stack. Size, shade and life are drawn only for hits that pass the checks, and the
 * record's triangle and point go on to the splat call.
 */
#include "game/attach_effects/burst_kit.h"
#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/behaviours/common/entities.h"
#include "game/collision/segment_test.h"
#include "game/debris_effects/landing.h"

namespace game {

namespace {

// SplatBurst.
namespace splat_burst {
inline constexpr uint32_t count_min = 0x00, count_range = 0x04, origin = 0x08, size_min = 0x20, size_range = 0x24;
inline constexpr uint32_t life_min = 0x28, life_range = 0x2A;
inline constexpr RecordField<int16_t> yaw_min{0x14}, yaw_range{0x16}, pitch_min{0x18}, pitch_range{0x1A};
inline constexpr RecordField<float> reach{0x1C};
inline constexpr RecordField<uint8_t> kind{0x2C};
} // namespace splat_burst

constexpr float ray_length = 100.0f;

// The segment test's outputs: triangle (nine s16), point, distance, scenery index.
namespace segment_hit {
// The triangle's nine s16 take 18 bytes, so the point starts at the next multiple of four, 0x14.
// The index at 0x24 is the last word and makes the size 40.
inline constexpr uint32_t size = 40, triangle = 0x00, point = 0x14, distance = 0x20, index = 0x24;
} // namespace segment_hit

// Sign-extends both bounds before the 32-bit pick, so a minimum of -64 goes in as 0xFFFFFFC0.
// Callers cut the result back to 16 bits.
uint32_t s16_pick(uint8_t* rdram, uint32_t u, vaddr d, RecordField<int16_t> min, RecordField<int16_t> range) {
    return burst_kit::pick(u, static_cast<uint32_t>(int32_t{load(rdram, d, min)}),
                           static_cast<uint32_t>(int32_t{load(rdram, d, range)}));
}

} // namespace

RECOMP_FUNC void splat_below_point(uint8_t* rdram, recomp_context* ctx) {
    namespace sb = splat_burst;
    const vaddr d = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const uint32_t count = burst_kit::u32_draw(rdram, ctx, d, sb::count_min, sb::count_range);
    const Vec3 origin = read_vec3(rdram, d + sb::origin);
    StackFrame frame(rdram, ctx, 16 + segment_hit::size);
    const vaddr direction = frame.at(0), hit = frame.at(16);
    for (uint32_t i = 0; i < count; i++) {
        // Two separate statements fix the order of the draws; as arguments of one call their order
        // would be unspecified, and yaw and pitch could swap.
        const uint32_t a = draw_u32(rdram, ctx);
        const uint32_t b = draw_u32(rdram, ctx);
        const int32_t yaw = static_cast<int16_t>(s16_pick(rdram, a, d, sb::yaw_min, sb::yaw_range));
        const int32_t pitch = static_cast<int16_t>(s16_pick(rdram, b, d, sb::pitch_min, sb::pitch_range));
        burst_kit::direction(rdram, ctx, yaw, pitch, ray_length, direction);
        const Vec3 ray = read_vec3(rdram, direction);
        ctx->f12.fl = origin.x;
        ctx->f14.fl = origin.y;
        const bool met =
            fn::col_segment_test(rdram, ctx, origin.x, origin.y, origin.z, ray.x, ray.y, ray.z, nullptr,
                                 into(hit + segment_hit::triangle), into(hit + segment_hit::point), into(hit + segment_hit::point + 4),
                                 into(hit + segment_hit::point + 8), into(hit + segment_hit::distance), into(hit + segment_hit::index), nullptr, 0.0f) != 0;
        if (!met) continue;
        if (fn::dbobj_flag_test(rdram, ctx, read_u32(rdram, hit + segment_hit::index)) == 0) continue;
        // Reach is exclusive: a hit at exactly that distance is dropped. Rejected rays are not
        // retried, so count is an upper limit on the splats.
        if (!(read_f32(rdram, hit + segment_hit::distance) < load(rdram, d, sb::reach))) continue;
        const float size = burst_kit::float_draw(rdram, ctx, d, sb::size_min, sb::size_range);
        // The shade runs from 100 to 255: a draw of 311 leaves 155 and gives 255, while 312 leaves
        // 0 and gives 100.
        const uint32_t shade = 100 + draw_u32(rdram, ctx) % 156;
        const int32_t life = static_cast<int16_t>(burst_kit::s16_draw(rdram, ctx, d, sb::life_min, sb::life_range));
        fn::splat_on_surface(rdram, ctx, uint32_t{load(rdram, d, sb::kind)}, size, shade, ptr(hit + segment_hit::triangle),
                             ptr(hit + segment_hit::point), static_cast<uint32_t>(life), 1u, 1u, 1u, tag, group);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(splat_below_point, 0x15150D1C, 628),
};
} // namespace

extern const FunctionTable point_splat_functions = functions;

} // namespace game
