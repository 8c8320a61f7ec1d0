// The stretch band: a red band of ten quads between a joint of the
// character of id 23 and one of the character of id 22, pinched in its
// middle the farther apart they stand. Its vertices are double-buffered in
// its own payload by frame parity.
#include "game/spray_effects/stretch_band.h"

#include <cmath>

#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/matrix.h"
#include "game/spray_effects/ribbons.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/characters/character_services.h"
#include "game/hud/trig.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {
namespace sb = stretch_band;
namespace sbd = stretch_band_data;
namespace rd = ribbon_data;
namespace so = simple_object;
namespace cr = character_record;

// Message codes handled below. A removal carries a character address and its id, 5 bytes; an
// exchange carries two addresses followed by their two ids, 10 bytes.
constexpr uint32_t removed = 0, exchanged = 45;

// The address alone does not prove it is the same character, since a record can be cleared or
// taken by another. The class word and the id stored beside the pointer are compared too.
bool kept(uint8_t* rdram, vaddr c, uint8_t id) {
    return in_ram(c, cr::size) && load(rdram, c, cr::class_word) != 0 && load(rdram, c, cr::id) == id;
}

} // namespace

RECOMP_FUNC void type_spawn_char_pair_handler(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t lifetime = U32(ctx->r4) & 0xFFFF, tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr first = U32(fn::char_lookup(rdram, ctx, uint32_t{sb::first_id}));
    const vaddr second = U32(fn::char_lookup(rdram, ctx, uint32_t{sb::second_id}));
    // The lifetime arrives as 16 bits and is sign-extended before it is passed on, so 0xFFFF goes
    // in as -1.
    const vaddr band = U32(fn::spawn_simple_object(rdram, ctx, static_cast<uint32_t>(static_cast<int16_t>(lifetime)),
                                                   0xFFFFFFFFu, 0xFFFFFFFFu, 1u, 1u, uint32_t{sb::kind}, sb::size, tag,
                                                   group));
    // Set before the test so that a failed creation answers 0.
    ctx->r2 = reg_of(band);
    if (band == 0) return;
    const vaddr p = band + so::payload;
    store(rdram, p, sb::first, first);
    store(rdram, p, sb::first_char_id, sb::first_id);
    store(rdram, p, sb::second, second);
    store(rdram, p, sb::second_char_id, sb::second_id);
    store(rdram, p, sb::half_width, 18.0f);
    store(rdram, p, sb::pinch_start, 0.0f);
    store(rdram, p, sb::pinch_full, 250.0f);
    // This is the reciprocal of pinch_full - pinch_start, here 250 - 0. The three values must
    // change together, or the ramp in stretch_band_draw will not meet the full amount at its far
    // end.
    store(rdram, p, sb::pinch_scale, 1.0f / 250.0f);
    store(rdram, p, sb::pinch_amount, read_f32(rdram, sbd::full_pinch));
    ctx->r2 = reg_of(band);
}

// Appends the band to the display list in r4 and answers the position after the last command. The
// early exits answer the list as it came in, so the caller goes on writing from the same place.
RECOMP_FUNC void stretch_band_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), band = U32(ctx->r5);
    const auto view = static_cast<int16_t>(ctx->r6);
    ctx->r2 = reg_of(list);
    const vaddr p = band + so::payload;
    const vaddr a = load(rdram, p, sb::first), b = load(rdram, p, sb::second);
    // Either character gone (none of that id at creation included): the
    // simple-object update ends the band.
    if (!kept(rdram, a, load(rdram, p, sb::first_char_id)) || !kept(rdram, b, load(rdram, p, sb::second_char_id))) {
        store(rdram, band, so::timer, -1);
        return;
    }
    if (load(rdram, a, cr::joints) == 0 || load(rdram, b, cr::joints) == 0) return;
    StackFrame frame(rdram, ctx, 0x50);
    const vaddr sync = frame.at(0x18), pa = frame.at(0x20), pb = frame.at(0x30), d_at = frame.at(0x40);
    fn::joint_point_to_world(rdram, ctx, ptr(sbd::first_offset), into(pa),
                             ptr(load(rdram, a, cr::joints) + 64 * uint32_t{read_u8(rdram, sbd::first_joint)}));
    fn::joint_point_to_world(rdram, ctx, ptr(sbd::second_offset), into(pb),
                             ptr(load(rdram, b, cr::joints) + 64 * uint32_t{read_u8(rdram, sbd::second_joint)}));
    const Vec3 A = read_vec3(rdram, pa), B = read_vec3(rdram, pb);
    // The two vertex buffers start at the very beginning of the payload and parity picks one of
    // them. The previous frame's list points at the other, so rewriting this one does not disturb
    // vertices that may still be drawn.
    const vaddr vertices = p + sb::buffer_bytes * (read_u8(rdram, frame_parity) & 1u);

    write_u8(rdram, sync, 1);
    // Each state call answers the new list position and the next must start from it. Dropping one
    // result would let the following command overwrite the last.
    vaddr dl = list;
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), 0x00200005u, 0x00060600u));
    dl = U32(fn::rs_set_texture(rdram, ctx, into(dl), ptr(sbd::sprite), 0u, 0u, 0u, 0u, sbd::sprite_index, 0u, nullptr,
                                into(sync), 3u));
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), 255u, 255u, 255u, 255u, into(sync)));
    dl = U32(fn::rs_set_prim_color(rdram, ctx, into(dl), 0u, 0u, 255u, 255u, 255u, 255u, into(sync)));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), 46u, into(sync)));
    const vaddr mode = rd::render_modes + 8 * 5;
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), read_u32(rdram, rd::palette_mode) | 0x00082CA0u,
                                  read_u32(rdram, mode) | read_u32(rdram, mode + 4), into(sync)));

    const Vec3 d = sub3(B, A);
    write_vec3(rdram, d_at, d);
    const float len = fn::vec3_length(rdram, ctx, ptr(d_at));
    const Vec3 mid{A.x + 0.5f * d.x, A.y + 0.5f * d.y, A.z + 0.5f * d.z};
    const vaddr camera = read_u32(rdram, rd::camera_records) + camera_record::size * static_cast<uint32_t>(int32_t{view});
    // The cross product of the band's direction and the line from the camera to its middle is at
    // right angles to both, so the flat side of the band turns towards the viewer.
    const Vec3 c = cross3(d, sub3(mid, read_vec3(rdram, camera + rd::camera_eye)));
    const float c2 = dot3(c, c);
    Vec3 w{0.0f, 0.0f, 0.0f};
    // The product is zero when both ends meet or the camera looks straight along the band. The
    // width then stays zero, which avoids a division by zero and draws a band with no area.
    if (c2 != 0.0f) {
        // The side's length only divides: worked out here.
        const float k = load(rdram, p, sb::half_width) / std::sqrt(c2);
        w = {c.x * k, c.y * k, c.z * k};
    }
    const float f = read_f32(rdram, sbd::segment_step);
    const Vec3 step{d.x * f, d.y * f, d.z * f};
    const float start = load(rdram, p, sb::pinch_start), full = load(rdram, p, sb::pinch_full);
    const float amount = load(rdram, p, sb::pinch_amount);
    // No pinch below the start distance, a straight ramp up to the full distance, then a constant.
    // With the spawn values a length of 125 gives 125 / 250, half the amount, and 250 or more
    // gives all of it.
    const float pinch = len < start ? 0.0f : len < full ? (len - start) * load(rdram, p, sb::pinch_scale) * amount : amount;
    const float angle_step = read_f32(rdram, sbd::pinch_step), t_step = read_f32(rdram, sbd::t_step);
    // Width factor at edge i. At edge 0 the sine is 0 and the band keeps its full width; where the
    // sine reaches 1, a pinch of 0.6 would leave 0.4 of it.
    auto gain = [&](uint32_t i) { return 1.0f - pinch * fn::sinf(rdram, ctx, static_cast<float>(i) * angle_step); };
    // Writes one 16-byte vertex: three whole-number coordinates, a zero half word, two texture
    // coordinates and the colour. The sign picks the side of the centre line, and g narrows the
    // offset without moving the centre line itself.
    auto put = [&](vaddr v, const Vec3& at, float g, float sign, int16_t s, float t) {
        write_u16(rdram, v, static_cast<uint16_t>(trunc_w_s(at.x + sign * w.x * g)));
        write_u16(rdram, v + 2, static_cast<uint16_t>(trunc_w_s(at.y + sign * w.y * g)));
        write_u16(rdram, v + 4, static_cast<uint16_t>(trunc_w_s(at.z + sign * w.z * g)));
        write_u16(rdram, v + 6, 0);
        write_u16(rdram, v + 8, static_cast<uint16_t>(s));
        write_u16(rdram, v + 10, static_cast<uint16_t>(trunc_w_s(t)));
        write_u32(rdram, v + 12, 0xFF0000FFu);
    };
    DisplayListWriter out(rdram, dl);
    float g = gain(0);
    for (uint32_t i = 0; i < sb::segments; i++) {
        const Vec3 pi{A.x + static_cast<float>(i) * step.x, A.y + static_cast<float>(i) * step.y, A.z + static_cast<float>(i) * step.z};
        const Vec3 pn{A.x + static_cast<float>(i + 1) * step.x, A.y + static_cast<float>(i + 1) * step.y,
                      A.z + static_cast<float>(i + 1) * step.z};
        // The far edge's factor is carried into the next pass as its near edge. Neighbouring quads
        // therefore share the same width and no gap opens between them, and the sine is worked out
        // once per edge.
        const float gn = gain(i + 1);
        const float ti = static_cast<float>(i) * t_step, tn = static_cast<float>(i + 1) * t_step;
        const vaddr v = vertices + 64 * i;
        // The corners go round the quad: plus side, minus side, then minus and plus on the far
        // edge. Triangles 0-1-2 and 0-2-3 depend on this order to share the diagonal from 0 to 2.
        put(v, pi, g, 1.0f, 0, ti);
        put(v + 16, pi, g, -1.0f, 1984, ti);
        put(v + 32, pn, gn, -1.0f, 1984, tn);
        put(v + 48, pn, gn, 1.0f, 0, tn);
        // Every quad loads its corners into slots 0 to 3 again, so its two triangles must be
        // written before the next load replaces them.
        out.put(dl::vertex(4, 0, v));
        out.put(dl::triangle(0, 1, 2));
        out.put(dl::triangle(0, 2, 3));
        g = gn;
    }
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void stretch_band_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr band = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    const vaddr p = band + so::payload;
    const struct {
        vaddr character, id;
    } ends[2] = {{p + sb::first.offset, p + sb::first_char_id.offset}, {p + sb::second.offset, p + sb::second_char_id.offset}};
    if (code == removed && in_ram(data, 5)) {
        for (const auto& e : ends) {
            // Either the address or the id is enough for a match. The return after the destroy
            // matters: the band is gone, and a match on the second end would destroy it again.
            if (read_u32(rdram, e.character) == read_u32(rdram, data) || read_u8(rdram, e.id) == read_u8(rdram, data + 4)) {
                fn::object_destroy(rdram, ctx, into(band));
                return;
            }
        }
    } else if (code == exchanged && in_ram(data, 10)) {
        const vaddr x = read_u32(rdram, data), y = read_u32(rdram, data + 4);
        for (const auto& e : ends) {
            // The address is read once and tested with else, so an end that was just changed from
            // x to y is not changed back. If the ends hold x and y, they trade places.
            const vaddr c = read_u32(rdram, e.character);
            if (c == x) {
                write_u32(rdram, e.character, y);
                // The id must move with the address. Byte 9 belongs to y and byte 8 to x; with the
                // old id left in place, kept would fail at the next draw and end the band.
                write_u8(rdram, e.id, read_u8(rdram, data + 9));
            } else if (c == y) {
                write_u32(rdram, e.character, x);
                write_u8(rdram, e.id, read_u8(rdram, data + 8));
            }
        }
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(type_spawn_char_pair_handler, 0x151B5240, 232),
    GAME_FUNC(stretch_band_draw, 0x151B5328, 1908),
    GAME_FUNC(stretch_band_message, 0x151B5A9C, 260),
};
} // namespace

extern const FunctionTable stretch_band_functions = functions;

} // namespace game
