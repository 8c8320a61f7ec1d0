/*
 * Draws a stream as a textured strip that faces the camera, and returns in r2 where the display
 * list now ends. The render state goes in first, because each setter returns the list pointer that
 * the next one, and finally the strip, continues from. The strip then runs from the newest end of
 * the ring to its oldest point, with side_across setting its width at each point. With fewer than
 * two live points, an unsound ring or no scratch memory, the list comes back as it was.
 */
#include "game/behaviours/block2/spray_stream.h"
#include "game/behaviours/common/camera_strip.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/vectors.h"
#include "game/frame.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/debris_effects/frame_scratch.h"
#include "stream_ring.h"

namespace game {

namespace {

namespace ss = spray_stream;
namespace st = stream_tail;
namespace sp = stream_point;
namespace sd = spray_stream_data;
namespace lo = lit_object;
using stream_ring::Ring;

constexpr float half_width = 4.0f;
constexpr uint32_t texture_tile = 146, combiner = 78;
constexpr uint32_t geometry_set = 0x00220005, geometry_clear = 0x001D0600;
constexpr uint32_t othermode_high = 0x00080000 | 0x2CA0;

// The texture's coordinate falls back by 0x8000 where it wraps between
// two points, so a wrap reads as a coordinate that drops along the stream.
constexpr StripTexture stream_texture{0x400, 0, true, 0x8000, true};

// A pair's side: the cross product of its segment (newer minus older) and
// the eye line, times the half width over its vec3_length, none for a
// segment that points at the eye.
Vec3 side_across(uint8_t* rdram, recomp_context* ctx, const Vec3& segment, const Vec3& at, const Vec3& eye) {
    // The product is at right angles to both lines, so the strip widens across the stream as the
    // eye sees it. Segment (0, 0, 10) with eye line (100, 0, 0) gives (0, 1000, 0), which 4 / 1000
    // scales to a side of (0, 4, 0).
    const Vec3 c = cross3(segment, sub3(at, eye));
    const float length = vec3_length_of(rdram, ctx, c);
    // Two points in the same place also end here, which avoids a division by zero.
    if (length == 0.0f) return {0.0f, 0.0f, 0.0f};
    return {c.x * half_width / length, c.y * half_width / length, c.z * half_width / length};
}

} // namespace

RECOMP_FUNC void stream_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), start = U32(ctx->r5);
    const auto view = static_cast<int16_t>(ctx->r6);
    ctx->r2 = reg_of(start);
    const Ring ring(rdram, object, sp::size);
    if (ring.live() < 2 || !ring.sound()) return;
    StackFrame frame(rdram, ctx, 8);
    const vaddr scratch_word = frame.at(0), sync = frame.at(4);
    // Sized by capacity, not by live points: a capacity of 16 asks for 16 * 32 + 160 = 672 bytes.
    const uint32_t bytes = ring.capacity * 32 + 160;
    write_u32(rdram, scratch_word, 0);
    fn::frame_scratch_get(rdram, ctx, into(object + lo::scratch_slots), static_cast<uint32_t>(view), bytes, into(scratch_word),
                          nullptr);
    const vaddr scratch = read_u32(rdram, scratch_word);
    // The scratch call can change r2, so the result is set again before the early return.
    ctx->r2 = reg_of(start);
    if (scratch == 0) return;
    const Vec3 eye = read_vec3(rdram, U32(fn::camera_eye_position(rdram, ctx, static_cast<uint32_t>(view))));
    write_u8(rdram, sync, 1);

    vaddr dl = start;
    dl = U32(fn::rs_set_texture(rdram, ctx, into(dl), ptr(sd::texture), 0u, 0u, 0u, 0u, texture_tile, 0u, nullptr,
                                into(sync), 3u));
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), geometry_set, geometry_clear));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), combiner, into(sync)));
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), read_u32(rdram, sd::sprite_tlut_mode) | othermode_high,
                                  read_u32(rdram, sd::render_mode_b) | read_u32(rdram, sd::render_mode_a), into(sync)));

    const vaddr tail = load(rdram, object, lo::tail);
    const bool emitting = (load(rdram, object, lo::flags) & ss::emitting) != 0;
    // While emitting, the strip begins at the object itself, so 5 live points make 6 pairs;
    // afterwards it begins at the newest point and makes 5. The check for two live points is what
    // gives older() a point to return here.
    uint32_t far = emitting ? ring.newest() : ring.older(ring.newest());
    Vec3 near = emitting ? read_vec3(rdram, object + lo::position) : read_vec3(rdram, ring.at(ring.newest()));
    const float near_texel =
        emitting ? load(rdram, tail, st::scroll) : load(rdram, ring.at(ring.newest()), sp::coordinate);
    StripTexture texture = stream_texture;
    texture.given_sides = true;
    CameraFacingStrip strip(rdram, ctx, scratch, bytes, eye, dl, texture);
    // Captures far by reference, so the segment follows the loop as it steps along the ring.
    const auto pair = [&](const Vec3& point, const Vec3& toward, float texel, vaddr shade) {
        const Vec3 side = side_across(rdram, ctx, sub3(toward, read_vec3(rdram, ring.at(far))), point, eye);
        StripPair p{point, side, half_width, 0, load(rdram, shade, sp::alpha)};
        p.texel = texel;
        return p;
    };
    strip.add(pair(near, near, near_texel, ring.at(far)));
    for (;;) {
        const vaddr p = ring.at(far);
        if (!strip.add(pair(read_vec3(rdram, p), near, load(rdram, p, sp::coordinate), p))) break;
        if (far == ring.oldest()) break;
        // near must take this point before far moves on, or the next segment would have no length.
        near = read_vec3(rdram, p);
        far = ring.older(far);
    }
    ctx->r2 = reg_of(strip.display_list());
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(stream_draw, 0x150D9C7C, 0),
};
} // namespace

extern const FunctionTable spray_stream_draw_functions = functions;

} // namespace game
