// Sprite quads: the vertex builders that place a sprite's four corners for
// a viewport in its per-frame scratch block, the texture coordinates and
// colours of a new quad, and the class pre-draw sort by texture.
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/behaviours/common/angles.h"
#include "game/characters/character_frame.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/trig.h"
#include "game/modes/object_lists.h"
#include "game/kit.h"
#include "effect_kit.h"

namespace game {

namespace {

namespace se = sprite_effect;
namespace sd = sprite_data;
namespace qv = quad_vertex;

using effect_kit::read_v3;
using effect_kit::V3;
using Corners = effect_kit::QuadCorners;

// Runs a builder: the block, the corners, the block's address in v0.
template <typename Place>
void build(uint8_t* rdram, recomp_context* ctx, vaddr sprite, int16_t view, Place&& place) {
    // The place callback runs only once a block has been obtained; with no block nothing is
    // written and v0 is 0. This call is handed ctx, so callers copy what their callback needs out
    // of the registers beforehand rather than reading them inside it.
    const vaddr vertices = effect_kit::quad_vertex_block(rdram, ctx, sprite, view);
    if (vertices != 0) effect_kit::put_quad_corners(rdram, vertices, place());
    ctx->r2 = reg_of(vertices);
}

V3 position_of(uint8_t* rdram, vaddr sprite) { return read_v3(rdram, sprite + se::position); }
float half_width(uint8_t* rdram, vaddr sprite) { return load(rdram, sprite, se::half_width); }
float half_height(uint8_t* rdram, vaddr sprite) { return load(rdram, sprite, se::half_height); }
float field(uint8_t* rdram, vaddr sprite, uint32_t at) { return read_f32(rdram, sprite + at); }

// The angle fields' rotation, rows scaled by the scale fields when asked,
// moved to the position, applied to the local corners (±hw, ±hh, 0).
Corners rotated(uint8_t* rdram, recomp_context* ctx, vaddr sprite, bool scaled) {
    // Holds a 4 by 4 float matrix in the first 64 bytes and the transformed point after it,
    // because the matrix functions work on addresses in rdram.
    StackFrame frame(rdram, ctx, 64 + 16);
    const vaddr m = frame.at(0), out = frame.at(64);
    fn::mtx_from_angles(rdram, ctx, into(m), read_f32(rdram, sprite + se::angles),
                        read_f32(rdram, sprite + se::angles + 4), read_f32(rdram, sprite + se::angles + 8));
    if (scaled) {
        for (uint32_t row = 0; row < 3; row++) {
            const float k = field(rdram, sprite, se::scales + 4 * row);
            for (uint32_t col = 0; col < 4; col++) {
                const vaddr at = m + 16 * row + 4 * col;
                write_f32(rdram, at, read_f32(rdram, at) * k);
            }
        }
    }
    // The position fills the fourth row, at byte 48. It goes in after the scaling, which touches
    // only the first three rows, so a scaled sprite grows about its own position instead of being
    // shifted.
    copy_words(rdram, m + 48, sprite + se::position, 3);
    const float hw = half_width(rdram, sprite), hh = half_height(rdram, sprite);
    // The corners run round the outline, not in a zigzag. The other placers also go round, and a
    // new one must do so too or the quad would cross itself.
    const float local[4][2] = {{hw, hh}, {-hw, hh}, {-hw, -hh}, {hw, -hh}};
    Corners corners;
    for (uint32_t i = 0; i < 4; i++) {
        fn::mtx_xform_point(rdram, ctx, ptr(m), local[i][0], local[i][1], 0.0f, into(out), into(out + 4), into(out + 8));
        corners[i] = read_v3(rdram, out);
    }
    return corners;
}

// Sine and cosine of one view's yaw. The placers use (c, 0, -s) as the quad's sideways direction,
// which keeps its width level.
struct Yaw {
    float s, c;
};
Yaw view_yaw(uint8_t* rdram, int16_t view) {
    // The mask keeps the index within four table entries, even for a negative view: -1 reads entry
    // 3.
    const uint32_t v = static_cast<uint32_t>(view) & 3;
    return {read_f32(rdram, sd::view_yaw_sin + 4 * v), read_f32(rdram, sd::view_yaw_cos + 4 * v)};
}

// Stands the quad vertically and turns it to the view by yaw alone, so a camera looking up or down
// does not tilt it.
Corners upright(uint8_t* rdram, vaddr sprite, uint32_t turn, int16_t view) {
    const auto [s, c] = view_yaw(rdram, view);
    const V3 p = position_of(rdram, sprite);
    const float hw = half_width(rdram, sprite), hh = half_height(rdram, sprite);
    // The second scale field serves here as the share of the height that lies below the position.
    // The full height is half_height, not twice it: with 40 and a share of 0.25 the quad reaches
    // 10 down and 30 up. The width still spans half_width to either side.
    const float below = field(rdram, sprite, se::scales + 4) * hh, above = hh - below;
    const Corners q = {V3{p.x + c * hw, p.y - below, p.z - s * hw}, V3{p.x - c * hw, p.y - below, p.z + s * hw},
                       V3{p.x - c * hw, p.y + above, p.z + s * hw}, V3{p.x + c * hw, p.y + above, p.z - s * hw}};
    if (turn == 0) return q;
    // Only the starting corner moves on by one; the outline and its direction stay the same.
    return {q[1], q[2], q[3], q[0]};  // the texture turned by a quarter
}

// Builds an upright quad that leans about its position, by an angle taken from the sideways
// distance between the position and the point held in the angle fields. Those fields are thus
// coordinates here, not rotations.
Corners sway(uint8_t* rdram, recomp_context* ctx, vaddr sprite, int16_t view) {
    const auto [s, c] = view_yaw(rdram, view);
    const V3 p = position_of(rdram, sprite);
    const float hw = half_width(rdram, sprite), hh = half_height(rdram, sprite);
    const float below = -(field(rdram, sprite, se::scales + 4) * hh), above = hh + below;
    // Projects the offset in x and z on the quad's sideways direction (c, -s), then multiplies by
    // the inverse frame time. An offset straight towards or away from the view gives no lean.
    float lateral = ((field(rdram, sprite, se::angles) - p.x) * c - (field(rdram, sprite, se::angles + 8) - p.z) * s) *
                    read_f32(rdram, sd::frame_time_inverse);
    float sign = -1.0f;
    // The square root needs a value of zero or more, so the sign is kept apart and put back on the
    // finished angle. An offset to the negative side gives a positive angle.
    if (lateral < 0.0f) sign = 1.0f, lateral = -lateral;
    // The first scale field is the strength of the lean: a lateral value of -9 with strength 0.1
    // gives 3 × 0.1 = 0.3, and the sign then makes the angle +0.3.
    float a = std::sqrt(lateral) * field(rdram, sprite, se::scales);
    // The test and the replacement use two separate values, so a change to the largest lean has to
    // consider both. Comparing before the sign is applied limits both directions alike.
    if (a > read_f32(rdram, sd::sway_limit)) a = read_f32(rdram, sd::sway_clamp);
    const float angle = a * sign;
    const float sa = fn::sinf(rdram, ctx, angle), ca = fn::cosf(rdram, ctx, angle);
    const float local[4][2] = {{hw, below}, {-hw, below}, {-hw, above}, {hw, above}};
    Corners corners;
    for (uint32_t i = 0; i < 4; i++) {
        // Turns the corner within the quad's own plane; u then runs along the view's sideways
        // direction and w straight up. The local origin is the position, so that point stays fixed
        // while the quad leans.
        const float u = local[i][0] * ca - local[i][1] * sa, w = local[i][0] * sa + local[i][1] * ca;
        corners[i] = {p.x + u * c, p.y + w, p.z - u * s};
    }
    return corners;
}

// Stretches a quad from the position towards the point held in the angle fields, with its width
// turned to face the camera.
Corners beam(uint8_t* rdram, recomp_context* ctx, vaddr sprite, uint32_t order, float k0, float k1, int16_t view) {
    const V3 eye = read_v3(rdram, U32(fn::camera_eye_position(rdram, ctx, static_cast<uint32_t>(int32_t{view}))));
    const V3 p = position_of(rdram, sprite);
    const float w = half_width(rdram, sprite) * k0;
    // half_height × k1 is a fraction of the distance to the far point, not a length: 0.5 with k1
    // of 1 ends the beam halfway, and 1 reaches the point.
    const V3 d = (read_v3(rdram, sprite + se::angles) - p) * (half_height(rdram, sprite) * k1);
    const V3 e = p + d, middle = p + d * 0.5f;
    StackFrame frame(rdram, ctx, 40);
    const vaddr a = frame.at(0), b = frame.at(12), out = frame.at(24);
    write_vec3(rdram, a, {d.x, d.y, d.z});
    // The cross product of the beam and the line of sight to its middle is perpendicular to both,
    // which is the direction in which the width shows fully to the camera.
    const V3 to_middle = middle - eye;
    write_vec3(rdram, b, {to_middle.x, to_middle.y, to_middle.z});
    fn::fast_vec3_cross(rdram, ctx, ptr(a), ptr(b), into(out));
    V3 side = read_v3(rdram, out);
    const float length = side.length();
    // The length is zero when the beam has no extent or points straight at the eye. The sides then
    // collapse onto the beam's line instead of dividing by zero.
    side = length == 0.0f ? V3{0, 0, 0} : side * w / length;
    if (order == 0) return {p - side, e - side, e + side, p + side};
    // The same outline as order 0, started one corner earlier.
    return {p + side, p - side, e - side, e + side};
}

// The axes need not be unit vectors, as their length multiplies the half size: an axis of (2, 0,
// 0) with half_width 5 reaches 10 to each side.
Corners on_axes(uint8_t* rdram, vaddr sprite, vaddr axis_a, vaddr axis_b) {
    const V3 p = position_of(rdram, sprite);
    const V3 a = read_v3(rdram, axis_a) * half_width(rdram, sprite), b = read_v3(rdram, axis_b) * half_height(rdram, sprite);
    return {p + a + b, p - a + b, p - a - b, p + a - b};
}

// Takes the low 16 bits as a signed number, so 0xFFFF is view -1.
int16_t view_arg(gpr r) { return static_cast<int16_t>(r); }

} // namespace

RECOMP_FUNC void sprite_quad_rotated(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    build(rdram, ctx, sprite, view_arg(ctx->r5), [&] { return rotated(rdram, ctx, sprite, false); });
}

// The same quad as sprite_quad_rotated, by steps of its own.
RECOMP_FUNC void sprite_quad_rotated_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    build(rdram, ctx, sprite, view_arg(ctx->r5), [&] { return rotated(rdram, ctx, sprite, false); });
}

// Here the three scale fields multiply the matrix rows, whereas sprite_quad_rotated ignores them.
// The third makes no difference to the shape, as the local corners have z of 0.
RECOMP_FUNC void sprite_quad_rotated_scaled(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    build(rdram, ctx, sprite, view_arg(ctx->r5), [&] { return rotated(rdram, ctx, sprite, true); });
}

// The turn sits between the sprite and the view, so the view is the third argument here but the
// second in the two wrappers that follow. Any nonzero low byte turns the texture.
RECOMP_FUNC void sprite_quad_upright(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    const uint32_t turn = U32(ctx->r5) & 0xFF;
    const int16_t view = view_arg(ctx->r6);
    build(rdram, ctx, sprite, view, [&] { return upright(rdram, sprite, turn, view); });
}

RECOMP_FUNC void sprite_quad_upright_std(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(fn::sprite_quad_upright(rdram, ctx, into(U32(ctx->r4)), 0u, U32(ctx->r5)));
}

RECOMP_FUNC void sprite_quad_upright_turned(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(fn::sprite_quad_upright(rdram, ctx, into(U32(ctx->r4)), 1u, U32(ctx->r5)));
}

RECOMP_FUNC void sprite_quad_sway(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    const int16_t view = view_arg(ctx->r5);
    build(rdram, ctx, sprite, view, [&] { return sway(rdram, ctx, sprite, view); });
}

// The third argument is the address of two floats: the first multiplies the width, the second the
// length.
RECOMP_FUNC void sprite_quad_beam(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4), scales = U32(ctx->r6);
    const uint32_t order = U32(ctx->r5) & 0xFF;
    const int16_t view = view_arg(ctx->r7);
    const float k0 = read_f32(rdram, scales), k1 = read_f32(rdram, scales + 4);
    build(rdram, ctx, sprite, view, [&] { return beam(rdram, ctx, sprite, order, k0, k1, view); });
}

namespace {
// The beam with unit scales, in the given order.
void unit_beam(uint8_t* rdram, recomp_context* ctx, uint32_t order) {
    const uint32_t sprite = U32(ctx->r4), view = U32(ctx->r5);
    // sprite_quad_beam takes its scales by address, so the two ones need room in rdram, and the
    // frame must last until the call returns.
    StackFrame frame(rdram, ctx, 8);
    write_f32(rdram, frame.at(0), 1.0f);
    write_f32(rdram, frame.at(4), 1.0f);
    ctx->r2 = reg_of(fn::sprite_quad_beam(rdram, ctx, into(sprite), order, ptr(frame.at(0)), view));
}
} // namespace

RECOMP_FUNC void sprite_quad_beam_std(uint8_t* rdram, recomp_context* ctx) { unit_beam(rdram, ctx, 0); }
RECOMP_FUNC void sprite_quad_beam_turned(uint8_t* rdram, recomp_context* ctx) { unit_beam(rdram, ctx, 1); }

RECOMP_FUNC void quad_from_axes(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4), a = U32(ctx->r5), b = U32(ctx->r6);
    build(rdram, ctx, sprite, view_arg(ctx->r7), [&] { return on_axes(rdram, sprite, a, b); });
}

// Reads the two axes from the first 24 bytes of the tail. A motion that keeps other values there,
// as sprite_motion_drag does with its velocity, would have them drawn as axes.
RECOMP_FUNC void sprite_quad_axes_tail(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    ctx->r2 = reg_of(fn::quad_from_axes(rdram, ctx, into(sprite), ptr(sprite + se::tail), ptr(sprite + se::tail + 12),
                                        U32(ctx->r5)));
}

RECOMP_FUNC void quad_set_texcoords(uint8_t* rdram, recomp_context* ctx) {
    const vaddr quad = U32(ctx->r4);
    const uint32_t sprite = U32(ctx->r5) & 0xFF, flip = U32(ctx->r6) & 0xFF;
    // An untextured quad keeps whatever coordinates its vertices already hold, and no sprite
    // header is looked up for it.
    if (sprite == se::untextured) return;
    const vaddr header = effect_data::effect_sprites + effect_data::sprite_size * sprite;
    // The span runs to the last texel, hence the minus one: a width of 32 gives 31 × 64 = 1984,
    // and a width of 1 gives 0. Sizes up to 512 fit the signed 16 bits (511 × 64 = 32704).
    const auto w = static_cast<int16_t>((read_u16(rdram, header + effect_data::sprite_width) - 1) * 64);
    const auto h = static_cast<int16_t>((read_u16(rdram, header + effect_data::sprite_height) - 1) * 64);
    // Bit 0 of flip mirrors s and bit 1 mirrors t, by swapping the near and far values. For a
    // width of 32, flip 1 makes s run from 1984 to 0.
    const int16_t s_near = (flip & 1) ? w : int16_t{0}, s_far = (flip & 1) ? int16_t{0} : w;
    const int16_t t_near = (flip & 2) ? h : int16_t{0}, t_far = (flip & 2) ? int16_t{0} : h;
    const int16_t s[4] = {s_near, s_far, s_far, s_near}, t[4] = {t_near, t_near, t_far, t_far};
    for (uint32_t i = 0; i < 4; i++) {
        store(rdram, quad + qv::size * i, qv::s, s[i]);
        store(rdram, quad + qv::size * i, qv::t, t[i]);
    }
}

RECOMP_FUNC void quad_set_colors(uint8_t* rdram, recomp_context* ctx) {
    const vaddr quad = U32(ctx->r4), colours = U32(ctx->r5);
    for (uint32_t n = 0; n < 4; n++) {
        const vaddr v = quad + qv::size * n;
        // The source has 10 bytes per vertex, with each channel in a big-endian halfword of which
        // the low byte is taken. Channel 1 of vertex 1 comes from byte 10 + 2 + 1 = 13; the last
        // two bytes of each group are not read.
        for (uint32_t c = 0; c < 4; c++) write_u8(rdram, v + qv::rgba.offset + c, read_u8(rdram, colours + 10 * n + 2 * c + 1));
        store(rdram, v, qv::flag, 0);
    }
}

RECOMP_FUNC void object_list_sort_by_texture(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t cls = U32(ctx->r5), group = U32(ctx->r6);
    // Set ahead of the early returns, so the caller gets its first argument back whether or not a
    // sort takes place.
    ctx->r2 = ctx->r4;
    if (static_cast<int16_t>(ctx->r7) != 0 || !object_list_valid(group, cls, "sort")) return;
    // A stable sort by texture and frame: equal keys keep their order, as
    // the game's insertion sort leaves them; the list is then relinked.
    struct Entry {
        int32_t key;
        vaddr object;
    };
    std::vector<Entry> entries;
    const vaddr head = object_list_head(group, cls);
    for (vaddr o = read_u32(rdram, head); o != 0; o = load(rdram, o, listed_object::next)) {
        // The sprite number leads and the whole part of the 16.16 frame position follows: sprite 5
        // at 0x00028000 gives 5 × 256 + 2 = 1282. Sprites stay in separate groups while the frame
        // is within 0 to 255.
        entries.push_back({low32(int64_t{read_u8(rdram, o + se::sprite)} * 256 + (read_s32(rdram, o + se::frame_position) >> 16)), o});
    }
    // Nothing to reorder with none or one, and the empty case must leave here because front()
    // needs an entry.
    if (entries.size() < 2) return;
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    write_u32(rdram, head, entries.front().object);
    // Both links of each object are rewritten from the sorted order, with 0 closing the two ends.
    // This is done after the walk has finished, since the walk itself follows the next links.
    for (size_t i = 0; i < entries.size(); i++) {
        store(rdram, entries[i].object, listed_object::prev, i == 0 ? 0u : entries[i - 1].object);
        store(rdram, entries[i].object, listed_object::next, i + 1 == entries.size() ? 0u : entries[i + 1].object);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(sprite_quad_rotated_scaled, 0x1513E83C, 0),
    GAME_FUNC(sprite_quad_upright, 0x1513EAD8, 0),
    GAME_FUNC(sprite_quad_upright_std, 0x1513EDB4, 0),
    GAME_FUNC(sprite_quad_upright_turned, 0x1513EDE4, 0),
    GAME_FUNC(sprite_quad_rotated, 0x1513EE14, 0),
    GAME_FUNC(sprite_quad_sway, 0x1513F114, 0),
    GAME_FUNC(sprite_quad_axes_tail, 0x1513F4B0, 0),
    GAME_FUNC(sprite_quad_beam_std, 0x1513FA2C, 0),
    GAME_FUNC(sprite_quad_beam_turned, 0x1513FA70, 0),
    GAME_FUNC(sprite_quad_beam, 0x1513FAB4, 0),
    GAME_FUNC(quad_set_texcoords, 0x1513FFF4, 0),
    GAME_FUNC(quad_set_colors, 0x151400D0, 0),
    GAME_FUNC(sprite_quad_rotated_b, 0x15140190, 0),
    GAME_FUNC(quad_from_axes, 0x15140410, 0),
    GAME_FUNC(object_list_sort_by_texture, 0x151406AC, 0),
};
} // namespace

extern const FunctionTable sprite_quad_functions = functions;

} // namespace game
