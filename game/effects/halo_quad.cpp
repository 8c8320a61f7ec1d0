// The halo's vertex builder: the on-screen test with the wide-screen
// hooks, the facing, proximity and distance tests, the visibility from the
// depth test, and a camera-facing quad sized, pulled and faded by how
// squarely the halo is seen.
#include <cmath>

#include "game/behaviours/common/angles.h"
#include "game/effects/halos.h"
#include "game/effects/sprite_effects.h"
#include "game/frame.h"
#include "game/framework/depth_samples.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/behaviours/common/matrix_builders.h"
#include "effect_kit.h"

namespace game {

namespace {

namespace se = sprite_effect;
namespace ht = halo_tail;
namespace hf = halo_flags;
namespace hd = halo_data;

using effect_kit::read_v3;
using effect_kit::V3;
using effect_kit::write_v3;

// The frame's locals: world_to_screen's outputs.
constexpr uint32_t screen_at = 0x10, z_at = 0x18, w_at = 0x1C, inverse_w_at = 0x20, frame_size = 0x28;

// Between edge-on (weight 0) and face-on (weight 1).
float between(uint8_t* rdram, vaddr tail, RecordField<float> edge, RecordField<float> face, float t) {
    // The weight is not clamped: with 2 at the edge, 6 at the face and t = 0.25 the result is 3,
    // and a t above 1 would go beyond the face value.
    const float e = load(rdram, tail, edge);
    return e + (load(rdram, tail, face) - e) * t;
}

// Returns the address of the filled vertex block, or 0 when this view should not draw the halo.
// The tests run from the cheap to the costly, and the vertex block is asked for only once the halo
// is known to be on screen.
vaddr place(uint8_t* rdram, recomp_context* ctx, vaddr sprite, int16_t view) {
    const vaddr tail = sprite + se::tail;
    const auto v = static_cast<uint32_t>(view) & 3;
    // A gate of -1 means no gate. Any other value picks a routine from halo_gates, and a result of
    // 0 from it hides the halo in this view.
    const int8_t gate = load(rdram, tail, ht::gate);
    if (gate != -1) {
        const vaddr routine = read_u32(rdram, hd::halo_gates + 4 * static_cast<uint32_t>(gate));
        if (U32(call_address(rdram, ctx, routine, sprite, static_cast<uint32_t>(int32_t{view}))) == 0) return 0;
    }
    // -1 marks the view as having no screen position, so a return further down leaves it that way
    // and halo_depth_sample reads no pixel for it. Only a depth-tested halo that passes every test
    // gets real coordinates.
    store(rdram, tail, ht::screen_x[v], -1);
    store(rdram, tail, ht::screen_y[v], -1);
    uint32_t flags = load(rdram, sprite, se::flags);
    if (!(flags & hf::may_draw)) return 0;

    StackFrame frame(rdram, ctx, frame_size);
    if (U32(fn::world_to_screen(rdram, ctx, ptr(sprite + se::position), into(frame.at(screen_at)), into(frame.at(z_at)),
                                into(frame.at(w_at)), into(frame.at(inverse_w_at)),
                                static_cast<uint32_t>(int32_t{view}))) == 0) {
        return 0;
    }
    const float sx = read_f32(rdram, frame.at(screen_at)), sy = read_f32(rdram, frame.at(screen_at + 4));
    const vaddr record = read_u32(rdram, viewports) + viewport_record::size * static_cast<uint32_t>(int32_t{view});
    // The host widens the loaded bounds in the float registers.
    ctx->f10.fl = read_f32(rdram, record + viewport_record::left);
    hooks::widen_view_left_bound(rdram, ctx);
    // The bound is compared from the register, not from memory, because the hook may have moved it
    // there. The right bound works the same way through f4.
    if (sx < ctx->f10.fl) return 0;
    ctx->f4.fl = read_f32(rdram, record + viewport_record::right);
    hooks::widen_view_right_bound(rdram, ctx);
    if (ctx->f4.fl < sx) return 0;
    if (sy < read_f32(rdram, record + viewport_record::top)) return 0;
    if (read_f32(rdram, record + viewport_record::bottom) < sy) return 0;

    const V3 eye = read_v3(rdram, U32(fn::camera_eye_position(rdram, ctx, static_cast<uint32_t>(int32_t{view}))));
    const vaddr vertices = effect_kit::quad_vertex_block(rdram, ctx, sprite, view);
    if (vertices == 0) return 0;

    const V3 p = read_v3(rdram, sprite + se::position);
    // The angles field holds a point the halo looks at. The first draw moves that point to 500
    // units from the position, along the same line, and the flag keeps it from being done again.
    // For example, a point 2 units away along z ends up 500 units away along z. A point equal to
    // the position has no direction and would divide by zero, so +z is taken.
    if (!(flags & hf::facing_set)) {
        const V3 d = read_v3(rdram, sprite + se::angles) - p;
        const float length = d.length();
        write_v3(rdram, sprite + se::angles, length == 0.0f ? p + V3{0, 0, 500} : p + d * 500.0f / length);
        flags |= hf::facing_set;
        store(rdram, sprite, se::flags, flags);
    }
    const V3 e = eye - p, n = read_v3(rdram, sprite + se::angles) - p;
    float dot = n.dot(e);
    // A halo seen from behind counts as edge-on, weight 0, and is dropped unless from_behind is
    // set.
    if (dot < 0.0f) dot = 0.0f;
    if (dot == 0.0f && !(flags & hf::from_behind)) return 0;
    const float near = read_f32(rdram, hd::proximity_limit);
    // Height is ignored here: the eye has to be close in both x and z. With a limit of zero or
    // more this also rejects an eye straight above or below, which would make horiz zero in the
    // divisions further down.
    if (std::fabs(e.x) <= near && std::fabs(e.z) <= near) return 0;
    const float dist = e.length();
    // Fades in a straight line with distance: a rate of 0.001 gives 0.6 at 400 units and nothing
    // from 1000 on.
    const float fade = 1.0f - load(rdram, tail, ht::fade_rate) * dist;
    if (!(fade > 0.0f)) return 0;

    const uint32_t linear = depth_sample::decode(rdram, load(rdram, tail, ht::depth_sample[v]));
    const vaddr visibility = tail + ht::visibility.offset + v;
    if (flags & hf::depth_tested) {
        // These whole pixels are where halo_depth_sample will read the depth image, so the sample
        // decoded above belongs to a position stored by an earlier call.
        store(rdram, tail, ht::screen_x[v], trunc_w_s(sx));
        store(rdram, tail, ht::screen_y[v], trunc_w_s(sy));
        // Each viewport record holds two 16-byte transforms, one for each frame parity. The depth
        // scale and offset are signed halfwords at bytes 4 and 12.
        const vaddr transform = record + viewport_record::rsp_viewports + 16 * uint32_t{read_u8(rdram, frame_parity)};
        const float scale = read_s16(rdram, transform + 4), offset = read_s16(rdram, transform + 12);
        const float z = read_f32(rdram, frame.at(z_at)), inverse_w = read_f32(rdram, frame.at(inverse_w_at));
        // Brings the halo's depth to the scale of the decoded sample. With scale and offset both
        // 511 and z over w at 0.5, this is 766.5 x 32 = 24528.
        const auto depth = static_cast<int16_t>(trunc_w_s((offset + z * inverse_w * scale) * 32.0f));
        // The host may zero the difference (t3) before it is compared with 31.
        ctx->r11 = reg_of(U32(low32(int64_t{depth} - int64_t{linear})));
        hooks::skip_age_limit_hook(rdram, ctx);
        const int32_t diff = static_cast<int32_t>(U32(ctx->r11));
        const uint32_t vis = read_u8(rdram, visibility);
        // Visibility moves an eighth of the remaining way per call, so a halo passing behind
        // something fades instead of blinking: 0 becomes 31, and 255 becomes 224. The shift drops
        // fractions, so a rise from below stops at 248 and a fall stops at 7.
        write_u8(rdram, visibility, static_cast<uint8_t>(diff < 31 ? vis + ((255 - vis) >> 3) : vis - (vis >> 3)));
    } else {
        write_u8(rdram, visibility, 255);
    }

    // dot / dist is the cosine of the viewing angle times the length of n, so the weight depends
    // on the angle and the fade, not on distance a second time.
    const float t = dot * fade * (1.0f / dist) * read_f32(rdram, hd::facing_scale);
    const V3 q = p + e * between(rdram, tail, ht::pull_edge, ht::pull_face, t);
    const float size = load(rdram, tail, ht::size);
    const float w = between(rdram, tail, ht::width_edge, ht::width_face, t) * size;
    const float h = between(rdram, tail, ht::height_edge, ht::height_face, t) * size;
    const float horiz = std::sqrt(e.x * e.x + e.z * e.z);
    // Each axis is scaled, then divided: v x W / horiz, not v x (W / horiz).
    const V3 r = V3{-e.z, 0.0f, e.x} * w / horiz;
    // The vector before scaling has length horiz x dist, so u has length h and stands at right
    // angles to both e and r. For e = (3, 4, 0), horiz is 3, dist is 5 and u is (-0.8, 0.6, 0) x
    // h. The corners lie at plus and minus r and u, so w and h are half sizes.
    const V3 u = V3{-e.x * e.y, horiz * horiz, -e.z * e.y} * h / (horiz * dist);
    effect_kit::put_quad_corners(rdram, vertices, {q + u + r, q + u - r, q - u - r, q - u + r});
    const auto a = static_cast<int16_t>(trunc_w_s(between(rdram, tail, ht::opacity_edge, ht::opacity_face, t) * 255.0f));
    // The shift divides by 256, not 255, so full visibility and full opacity give 254.
    const auto alpha = static_cast<uint8_t>((int32_t{read_u8(rdram, visibility)} * a) >> 8);
    store(rdram, sprite, se::alpha_level, alpha);
    if (const vaddr overlay = load(rdram, tail, ht::overlay)) {
        write_u8(rdram, overlay + hd::overlay_intensity,
                 static_cast<uint8_t>((uint32_t{alpha} * load(rdram, sprite, se::colour_alpha)) >> 8));
    }
    return vertices;
}

} // namespace

// The sprite comes in r4 and the view in r5, of which the low 16 bits count as a signed number.
// The block address or 0 goes back in r2.
RECOMP_FUNC void halo_quad(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(place(rdram, ctx, U32(ctx->r4), static_cast<int16_t>(ctx->r5)));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(halo_quad, 0x151408A4, 0),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern gives the table external
// linkage so that other files can name it.
extern const FunctionTable halo_quad_functions = functions;

} // namespace game
