// Drop emitters along level segments: while their part of the level shows,
// they release lit trail chunks at random points of the segment; once every
// 50 ticks they skip the frame when no camera is near. A drop that falls
// below the segment's lower end may leave marks, and stops testing.
#include <bit>

#include "game/behaviours/common/random.h"
#include "game/camera/camera_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/emitters/level_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/debris_effects/image_passes.h"
#include "game/debris_effects/landing.h"
#include "game/kernel/standard_library.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace rd = region_drop;
namespace rdd = region_drop_data;
namespace lc = lit_chunk_hooks;

inline constexpr vaddr frame_ticks = 0x800BE9E4;
inline constexpr vaddr frame_time = 0x800BE9A4;

// The mask wraps negative angles to 0 to 255, and the result must be taken from f0 straight after
// the call.
float s(uint8_t* rdram, recomp_context* ctx, int32_t a) {
    fn::cos_byte_angle(rdram, ctx, static_cast<uint32_t>(a) & 0xFF);
    return ctx->f0.fl;
}

// Compares squared distances, which avoids a square root, so the limit in the data is squared as
// well. The view index is that of the last view, hence the inclusive test: 0 means one camera. At
// most four are looked at.
bool camera_near(uint8_t* rdram, const Vec3& p) {
    const float limit = read_f32(rdram, rdd::camera_near_squared);
    const int32_t last = read_s32(rdram, last_view_index);
    for (int32_t i = 0; i <= last && i < 4; i++) {
        const Vec3 eye = read_vec3(rdram, camera_of_view(rdram, static_cast<uint32_t>(i)) + 0x2F8);
        const float dx = eye.x - p.x, dy = eye.y - p.y, dz = eye.z - p.z;
        if (dx * dx + dy * dy + dz * dz < limit) return true;
    }
    return false;
}

// Releases one chunk. Its float settings are stored in pairs, a base followed by a range that is
// scaled by a fresh draw.
void drop(uint8_t* rdram, recomp_context* ctx, vaddr e) {
    const int32_t count = draw_range(rdram, ctx, read_s32(rdram, e + rd::points), read_s32(rdram, e + rd::points_range));
    const float r = draw_unit(rdram, ctx);
    const Vec3 start = read_vec3(rdram, e + rd::start), span = read_vec3(rdram, e + rd::span);
    // One draw serves all three axes, which keeps the point on the segment. With start.y = 100,
    // span.y = -40 and r = 0.25, y is 90.
    const Vec3 p{start.x + r * span.x, start.y + r * span.y, start.z + r * span.z};
    const float size = read_f32(rdram, e + rd::drop_size) + draw_unit(rdram, ctx) * read_f32(rdram, e + rd::drop_size + 4);
    const int32_t spread = read_s16(rdram, e + rd::yaw_spread);
    // Subtracting a draw of 0 to twice the spread centres the result on the yaw: yaw 64 with
    // spread 10 gives 74 down to 54.
    const int32_t yaw = read_s16(rdram, e + rd::yaw) + spread - draw_range(rdram, ctx, 0, 2 * spread);
    const int32_t pitch = draw_range(rdram, ctx, read_s16(rdram, e + rd::pitch), read_s16(rdram, e + rd::pitch_range));
    const float speed = read_f32(rdram, e + rd::speed) + draw_unit(rdram, ctx) * read_f32(rdram, e + rd::speed + 4);
    const float sp = s(rdram, ctx, pitch);
    // The pitch wave sets how much of the speed is horizontal, and the yaw then divides that part
    // between x and z.
    const Vec3 v{speed * sp * s(rdram, ctx, yaw - 64), -speed * s(rdram, ctx, pitch - 64), speed * sp * s(rdram, ctx, yaw)};
    const float fall = read_f32(rdram, e + rd::fall) + draw_unit(rdram, ctx) * read_f32(rdram, e + rd::fall + 4);
    const int32_t alpha = draw_range(rdram, ctx, read_s16(rdram, e + rd::alpha), read_s16(rdram, e + rd::alpha_range));
    const int32_t life = draw_range(rdram, ctx, read_s16(rdram, e + rd::life), read_s16(rdram, e + rd::life_range));
    // Three blocks lie back to back above the first 0x48 bytes. That space is left for the
    // creator's fifteen argument words, which take 60 bytes.
    StackFrame frame(rdram, ctx, 0x48 + 28 + 32 + 32);
    const vaddr desc = frame.at(0x48), motion = desc + 28, model = motion + 32;
    zero_words(rdram, desc, (28 + 32 + 32) / 4);
    write_vec3(rdram, desc, p);
    write_u16(rdram, desc + 0x0C, static_cast<uint16_t>(life));
    write_u16(rdram, desc + 0x0E, 5);
    write_u32(rdram, desc + 0x10, 1);
    write_u8(rdram, desc + 0x15, static_cast<uint8_t>(count));
    write_f32(rdram, motion + 0x00, size);
    write_vec3(rdram, motion + 0x04, v);
    write_f32(rdram, motion + 0x10, fall);
    write_u32(rdram, motion + 0x14, read_u32(rdram, rdd::drop_drag));
    const uint8_t bytes[4] = {72, 3, 255, static_cast<uint8_t>(alpha)};
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, motion + 0x18 + i, bytes[i]);
    write_u16(rdram, motion + 0x1C, 16);
    write_u16(rdram, motion + 0x1E, 15);
    const uint32_t words[7] = {0, 1, 0x00160600, 3, 34, 128, 32};
    for (uint32_t i = 0; i < 7; i++) write_u32(rdram, model + 4 * i, words[i]);
    write_u8(rdram, model + 0x1D, 7);
    // Bit 0 comes from the flag given at creation and decides whether the chunk gets second hook
    // 10 or none.
    const uint32_t second_hook = (read_u8(rdram, e + rd::flags) & 1) ? 10 : 0;
    const vaddr chunk = U32(fn::lit_model_chunk_create(
        rdram, ctx, into(desc), ptr(motion), 8u, 1u, second_hook, 0u, 0u, 0u, 0u, 0u, 0u, ptr(model), nullptr,
        uint32_t{read_u8(rdram, e + 0x0C)}, uint32_t{read_u8(rdram, e + 0x01)}));
    if (chunk == 0) return;
    // The emitter's floor goes into the chunk's motion data after creation, since the blocks above
    // do not carry it. region_drop_floor_hook reads its limit from this word.
    write_u32(rdram, read_u32(rdram, chunk + lc::motion) + lc::tail_word, read_u32(rdram, e + rd::floor));
}

} // namespace

RECOMP_FUNC void room_region_object_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr params = U32(ctx->r4);
    const uint32_t flag = U32(ctx->r5) & 0xFF;
    StackFrame frame(rdram, ctx, 24);
    const vaddr e = U32(fn::object_create(rdram, ctx, rd::object_class, 1u, rd::size, 1u, 0xFFu, 1u));
    if (e == 0) return;
    // The copied block supplies the segment's start and span, so it must be in place before they
    // are read.
    fn::memcpy(rdram, ctx, into(e + rd::params), ptr(params), rd::params_size);
    const Vec3 start = read_vec3(rdram, e + rd::start), span = read_vec3(rdram, e + rd::span);
    // Selects the collision set that the search below works on. The search uses the segment's
    // midpoint: start.x = 100 with span.x = 60 looks at 130.
    fn::col_select_set(rdram, ctx, 0u);
    write_u32(rdram, e + rd::leaf,
              U32(fn::coltree_find_region(rdram, ctx, U32(trunc_w_s(start.x + span.x * 0.5f)),
                                          U32(trunc_w_s(start.z + span.z * 0.5f)))));
    write_u8(rdram, e + rd::flags, flag != 0 ? 1 : 0);
    // Starting at zero makes the first update with a nonzero tick count go negative and test the
    // cameras.
    write_u16(rdram, e + rd::check_timer, 0);
    write_f32(rdram, e + rd::accumulator, 0.0f);
    // Stores the height of the lower end: start 200 with span -50 gives 150, while a rising
    // segment keeps its start height.
    write_f32(rdram, e + rd::floor, span.y < 0.0f ? start.y + span.y : start.y);
}

RECOMP_FUNC void region_drop_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    const vaddr leaf = read_u32(rdram, e + rd::leaf);
    // A segment for which no leaf was found is not tested for visibility. While hidden, the timer
    // and accumulator stand still.
    if (leaf != 0 && fn::object_hidden_in_all_views(rdram, ctx, ptr(leaf)) != 0) return;
    int32_t timer = read_s16(rdram, e + rd::check_timer) - read_s32(rdram, frame_ticks);
    if (timer < 0) {
        timer += rd::check_ticks;
        // Stored before the possible return, so the camera test waits for the next period. With 1
        // left and two ticks passed, -1 becomes 49. On frames between tests drops are released
        // whatever the distance.
        write_u16(rdram, e + rd::check_timer, static_cast<uint16_t>(timer));
        if (!camera_near(rdram, read_vec3(rdram, e + rd::start))) return;
    }
    write_u16(rdram, e + rd::check_timer, static_cast<uint16_t>(timer));
    const float r = draw_unit(rdram, ctx);
    float acc = read_f32(rdram, e + rd::accumulator) +
                (read_f32(rdram, e + rd::rate) + r * read_f32(rdram, e + rd::rate + 4)) * read_f32(rdram, frame_time);
    // A rate from data that is not finite would never end the loop.
    if (!(acc < 1.0e6f)) acc = 0.0f;
    // Whole drops are taken out and the remainder waits for later frames, so low rates still work:
    // 0.7 + 0.9 = 1.6 releases one and leaves 0.6.
    while (acc > 1.0f) {
        drop(rdram, ctx, e);
        acc -= 1.0f;
    }
    write_f32(rdram, e + rd::accumulator, acc);
}

RECOMP_FUNC void region_drop_floor_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr chunk = U32(ctx->r4);
    ctx->r2 = 1;
    const vaddr motion = read_u32(rdram, chunk + lc::motion);
    // The newest position is the point at the chunk's head index, so the address is computed
    // afresh on each call.
    const vaddr point = read_u32(rdram, chunk + lc::points) + lc::point_size * static_cast<uint32_t>(read_s8(rdram, chunk + lc::head));
    const float floor = read_f32(rdram, motion + lc::tail_word);
    if (!(read_f32(rdram, point + 4) < floor)) return;
    StackFrame frame(rdram, ctx, 0x20 + 12);
    const double r = draw_unit(rdram, ctx);
    const double chance = std::bit_cast<double>(read_u64(rdram, rdd::splat_chance));
    // The chance is stored as a 64-bit double, so the draw is widened to compare in that
    // precision.
    if (r < chance) {
        const vaddr at_point = frame.at(0x20);
        write_u32(rdram, at_point, read_u32(rdram, point));
        // The mark takes x and z from the drop but its height from the floor, as the drop is
        // already lower.
        write_f32(rdram, at_point + 4, floor);
        write_u32(rdram, at_point + 8, read_u32(rdram, point + 8));
        const uint32_t variant = U32(fn::room_effect_variant(rdram, ctx)) & 0xFF;
        fn::splat_scatter(rdram, ctx, variant, read_f32(rdram, motion + lc::size) * 6.0f,
                          uint32_t{read_u8(rdram, motion + lc::alpha)}, nullptr, ptr(at_point),
                          uint32_t{read_u8(rdram, chunk + 0x0C)}, uint32_t{read_u8(rdram, chunk + 0x01)});
    }
    // Done whether or not a mark was left, so each drop gets one chance. The floor limit is
    // replaced as well, which stops the test from firing again; the old value was copied to a
    // local beforehand.
    write_u8(rdram, motion + lc::mode, 4);
    write_u32(rdram, motion + lc::tail_word, read_u32(rdram, rdd::floor_off));
    ctx->r2 = 1;
}

// A hook with nothing to do still has to leave 1 in r2, the same answer region_drop_floor_hook
// gives.
RECOMP_FUNC void region_hook_noop(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = 1; }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(room_region_object_create, 0x15189900, 256),
    GAME_FUNC(region_drop_update, 0x15189A00, 1212),
    GAME_FUNC(region_drop_floor_hook, 0x15189EBC, 276),
    GAME_FUNC(region_hook_noop, 0x15189FD0, 32),
};
} // namespace

extern const FunctionTable region_drop_functions = functions;

} // namespace game
