/*
 * Fills a table of flash points, then spawns an object that is given an interval and a spread. For
 * every marker row, random angles around the marker's facing give a ray from a point above the
 * world origin; cast turns the ray into a point, drawn back from whatever it hit, and the point is
 * written to the table. The object comes last, so the table is complete before its update handler
 * can run.
 */
#include "game/behaviours/common/flash_points.h"

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/collision/segment_test.h"

namespace game {

namespace {
namespace fp = flash_point_data;

constexpr float ray_length = 10.0f;

// The ray's hit drawn towards (0, 300, 0), or (0, 0, 0) when it meets nothing.
Vec3 cast(uint8_t* rdram, recomp_context* ctx, int32_t azimuth, int32_t elevation) {
    StackFrame frame(rdram, ctx, 24);
    const vaddr hit = frame.at(12);
    // The direction of yaw a, pitch e and length 10 from the byte-angle
    // cosine: (10 cos e sin a, -10 sin e, 10 cos e cos a).
    const float cos_e = cosine_of_byte_angle(rdram, ctx, static_cast<uint32_t>(elevation));
    const float sin_e = sine_of_byte_angle(rdram, ctx, static_cast<uint32_t>(elevation));
    const float cos_a = cosine_of_byte_angle(rdram, ctx, static_cast<uint32_t>(azimuth));
    const float sin_a = sine_of_byte_angle(rdram, ctx, static_cast<uint32_t>(azimuth));
    const float level = ray_length * cos_e;
    const Vec3 dir{level * sin_a, -ray_length * sin_e, level * cos_a};
    const bool met = fn::col_segment_test(rdram, ctx, 0.0f, fp::origin_height, 0.0f, dir.x, dir.y, dir.z, nullptr, nullptr, into(hit),
                                          into(hit + 4), into(hit + 8), nullptr, nullptr, nullptr, 0.0f) != 0;
    // Checked before the hit words are read, as nothing here gives them a value beforehand.
    if (!met) return {0.0f, 0.0f, 0.0f};
    const Vec3 h = read_vec3(rdram, hit);
    const float k = read_f32(rdram, fp::hit_pull);
    // Only the height is measured from the origin height, as the origin's x and z are 0. With a
    // factor of 0.5, a hit at (40, 100, 0) would become (20, 200, 0).
    return {h.x * k, (h.y - fp::origin_height) * k + fp::origin_height, h.z * k};
}
} // namespace

RECOMP_FUNC void flash_points_init(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t row = 0; row < fp::rows; row++) {
        const int32_t facing = read_u8(rdram, fp::burst_markers + fp::marker_size * row + fp::marker_facing);
        for (uint32_t i = 0; i < fp::row_points; i++) {
            const int32_t spread = static_cast<int32_t>(draw_u32(rdram, ctx) % fp::azimuth_spread);
            // The draw gives 0 to azimuth_spread - 1, so the lowest angle is facing -
            // azimuth_offset and the highest is azimuth_spread - 1 above that.
            const int16_t azimuth = static_cast<int16_t>(spread + facing - fp::azimuth_offset);
            // Drawn after the azimuth; swapping the two would change the points a given random
            // sequence yields.
            const int32_t elevation = static_cast<int32_t>(draw_u32(rdram, ctx) & 15) + fp::lowest_elevation;
            write_vec3(rdram, fp::flash_points + fp::row_size * row + fp::point_size * i, cast(rdram, ctx, azimuth, elevation));
        }
    }
    const vaddr object = U32(fn::spawn_simple_object_nq(rdram, ctx, 300u, 0xFFFFFFFFu, int32_t{fp::update_handler}, 0u,
                                                        0u, 6u, 255u, 0u));
    // Without an object the points stay in the table, but no timing is stored.
    if (object == 0) return;
    write_u16(rdram, object + simple_object::payload, fp::flash_interval);
    write_u16(rdram, object + simple_object::payload + 2, fp::flash_spread);
    write_u16(rdram, object + simple_object::payload + 4, 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(flash_points_init, 0x150124A0, 640),
};
} // namespace

extern const FunctionTable flash_point_functions = functions;

} // namespace game
