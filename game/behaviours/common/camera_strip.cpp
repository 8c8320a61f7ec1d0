/*
 * Builds ribbons of textured triangles in console RAM, with sides normally turned to face the eye.
 * add() works out a side vector, writes a vertex on either side of the point at next_, and from
 * the second pair on puts display list commands that join the pair to previous_pair_. The
 * three-across layout takes the same path with a centre vertex added, while add_quad writes a
 * separate four-cornered piece. They share next_, end_ and full_: once full_ is set, add and
 * add_quad refuse everything.
 */
#include "game/behaviours/common/camera_strip.h"

#include <cmath>

#include "game/behaviours/common/vectors.h"
#include "game/kernel/standard_library.h"

namespace game {

StripTexture CameraFacingStrip::texture_of(StripLayout layout) {
    if (layout == StripLayout::rows_along_t) return {plus_side_t, minus_side_t, false};
    if (layout == StripLayout::stepped_s) return {stepped_plus_t, stepped_minus_t, true};
    // Serves every layout not named above, not just the wrapping one.
    return {plus_side_t, minus_side_t, true, wrap_s, false};
}

Vec3 CameraFacingStrip::side_of(const StripPair& pair) const {
    // The caller's vector is already the finished side, so half_width does not scale it.
    if (texture_.given_sides) return pair.along;
    if (texture_.yaw_sides) {
        return {pair.half_width * texture_.yaw_cos, 0.0f, -(pair.half_width * texture_.yaw_sin)};
    }
    // The cross product is at right angles to both the segment and the line of sight, so the
    // ribbon shows its breadth to the eye. Dividing by its length removes the effect of segment
    // length and distance: a cross product 50 long with half_width 10 gives k = 0.2.
    const Vec3 c = cross3(pair.along, sub3(pair.at, eye_));
    const float length_squared = dot3(c, c);
    // A segment pointing at the camera has no side: both vertices meet.
    if (length_squared == 0.0f) return {0.0f, 0.0f, 0.0f};
    const float k = pair.half_width / std::sqrt(length_squared);
    return {c.x * k, c.y * k, c.z * k};
}

float CameraFacingStrip::texel_of(const StripPair& pair) const {
    switch (layout_) {
    case StripLayout::wrapping_s:
        return static_cast<float>(pair.coordinate * coordinate_scale);
    case StripLayout::rows_along_t:
        // The sum is cut to 16 bits before it becomes a float, so 32767 + 1 turns into -32768.
        return static_cast<float>(static_cast<int16_t>(pair.row + row_base));
    case StripLayout::stepped_s:
        return static_cast<float>(static_cast<int16_t>(pair.row));
    case StripLayout::three_across:
    case StripLayout::textured:
        break;
    }
    return pair.texel;
}

void CameraFacingStrip::write_vertex(const Vec3& v, int16_t along, int16_t across, uint8_t alpha) {
    write_u16(rdram_, next_, static_cast<uint16_t>(trunc_w_s(v.x)));
    write_u16(rdram_, next_ + 2, static_cast<uint16_t>(trunc_w_s(v.y)));
    write_u16(rdram_, next_ + 4, static_cast<uint16_t>(trunc_w_s(v.z)));
    write_u16(rdram_, next_ + 6, 0);
    write_u16(rdram_, next_ + 8, static_cast<uint16_t>(texture_.along_in_s ? along : across));
    write_u16(rdram_, next_ + 10, static_cast<uint16_t>(texture_.along_in_s ? across : along));
    // With alpha_only, bytes 12 to 14 keep whatever the buffer already holds; otherwise the alpha
    // replaces the low byte of the shared colour.
    if (texture_.alpha_only) write_u8(rdram_, next_ + 15, alpha);
    else write_u32(rdram_, next_ + 12, (texture_.colour & 0xFFFFFF00u) | alpha);
    next_ += vertex_bytes;
}

void CameraFacingStrip::set_along(vaddr pair, int32_t along) {
    const uint32_t at = texture_.along_in_s ? 8 : 10;
    for (vaddr v = pair; v < pair + 2 * vertex_bytes; v += vertex_bytes) {
        write_u16(rdram_, v + at, static_cast<uint16_t>(along));
    }
}

void CameraFacingStrip::write_vertex(const int32_t (&v)[3], int16_t s) {
    for (uint32_t i = 0; i < 3; i++) write_u16(rdram_, next_ + 2 * i, static_cast<uint16_t>(v[i]));
    write_u16(rdram_, next_ + 6, 0);
    write_u16(rdram_, next_ + 8, static_cast<uint16_t>(s));
    write_u16(rdram_, next_ + 10, 0);
    write_u32(rdram_, next_ + 12, 0);
    next_ += vertex_bytes;
}

bool CameraFacingStrip::add_three_across(const StripPair& pair, const Vec3& side) {
    if (end_ - next_ < 3 * vertex_bytes) {
        full_ = true;
        return false;
    }
    const vaddr written = next_;
    // Centre and side are truncated separately, which keeps the outer vertices the same distance
    // from the centre. Centre 10.6 with side 2.7 gives 12, 10 and 8; truncating the sum 13.3 would
    // give 13.
    const int32_t at[3] = {trunc_w_s(pair.at.x), trunc_w_s(pair.at.y), trunc_w_s(pair.at.z)};
    const int32_t n[3] = {trunc_w_s(side.x), trunc_w_s(side.y), trunc_w_s(side.z)};
    write_vertex({at[0] + n[0], at[1] + n[1], at[2] + n[2]}, across_s[0]);
    write_vertex(at, across_s[1]);
    write_vertex({at[0] - n[0], at[1] - n[1], at[2] - n[2]}, across_s[2]);
    // The first point has nothing to join. Later, one load of six vertices takes in both rows, 0
    // to 2 from the previous point and 3 to 5 from this one, which works because they lie next to
    // each other in memory.
    if (previous_pair_ != 0) {
        dl_.put(dl::vertex(6, 0, previous_pair_));
        dl_.put(dl::two_triangles(0, 1, 3, 1, 4, 3));
        dl_.put(dl::two_triangles(2, 1, 5, 1, 4, 5));
    }
    previous_pair_ = written;
    return true;
}

bool CameraFacingStrip::add(const StripPair& pair) {
    const bool across = layout_ == StripLayout::three_across;
    // Three-across needs space for three vertices, so add_three_across makes that test itself.
    if (full_ || (!across && !room_for_pair())) {
        full_ = true;
        return false;
    }
    const Vec3 side = side_of(pair);
    if (across) return add_three_across(pair, side);
    const vaddr written = next_;
    // Point, side, then shift, in that order: float sums do not reassociate.
    const Vec3 plus{pair.at.x + side.x + pair.shift.x, pair.at.y + side.y + pair.shift.y,
                    pair.at.z + side.z + pair.shift.z};
    const Vec3 minus{pair.at.x - side.x + pair.shift.x, pair.at.y - side.y + pair.shift.y,
                     pair.at.z - side.z + pair.shift.z};
    const float texel = texel_of(pair);
    const int32_t along = trunc_w_s(texel);
    write_vertex(plus, static_cast<int16_t>(along), texture_.plus_across, pair.alpha);
    write_vertex(minus, static_cast<int16_t>(along), texture_.minus_across, pair.alpha);
    if (previous_pair_ != 0) {
        // Loads four vertices from the previous pair onwards: 0 and 1 are its plus and minus
        // sides, 2 and 3 the new ones. The two pairs must therefore be adjacent.
        dl_.put(dl::vertex(4, 0, previous_pair_));
        if (texture_.one_tri2) {
            dl_.put(dl::two_triangles(0, 1, 2, 1, 3, 2));
        } else {
            dl_.put(dl::triangle(0, 1, 2));
            dl_.put(dl::triangle(1, 3, 2));
        }
        // A wrap shows as the texture coordinate jumping against its usual direction. For a step
        // of 1024 on a falling coordinate, 100 followed by 1000 is a wrap: the joined segment ends
        // at 1000 - 1024 = -24, and the next one starts from 1000.
        const bool wrapped = texture_.wrap_step != 0 &&
                             (texture_.wraps_falling ? texel < previous_texel_ : previous_texel_ < texel);
        if (wrapped) {
            // The segment just joined runs on past the wrap; a copy with the
            // unwrapped coordinate starts the next.
            const vaddr copy = next_;
            const bool room = room_for_pair();
            // The copy must be taken before set_along changes the pair, since it has to keep the
            // unwrapped coordinate.
            if (room) fn::memcpy(rdram_, ctx_, into(copy), ptr(written), 2 * vertex_bytes);
            set_along(written, along - texture_.wrap_step);
            if (room) {
                next_ += 2 * vertex_bytes;
                previous_pair_ = copy;
                previous_texel_ = texel;
                return true;
            }
            // Without room for the copy this pair is still drawn and reported as added, but later
            // calls are refused.
            full_ = true;
        }
    }
    previous_pair_ = written;
    previous_texel_ = texel;
    return true;
}

bool CameraFacingStrip::add_quad(const Vec3& from, const Vec3& to, const Vec3& side, int16_t span) {
    if (full_ || end_ - next_ < 4 * static_cast<int64_t>(vertex_bytes)) {
        full_ = true;
        return false;
    }
    // A quad leaves previous_pair_ alone. Since joins rely on adjacent pairs, quads must not be
    // added between the pairs of a running strip.
    const vaddr written = next_;
    const auto put = [&](const Vec3& p, float sign, int16_t s, int16_t t) {
        write_u16(rdram_, next_, static_cast<uint16_t>(trunc_w_s(p.x + sign * side.x)));
        write_u16(rdram_, next_ + 2, static_cast<uint16_t>(trunc_w_s(p.y + sign * side.y)));
        write_u16(rdram_, next_ + 4, static_cast<uint16_t>(trunc_w_s(p.z + sign * side.z)));
        write_u16(rdram_, next_ + 6, 0);
        write_u16(rdram_, next_ + 8, static_cast<uint16_t>(s));
        write_u16(rdram_, next_ + 10, static_cast<uint16_t>(t));
        write_u32(rdram_, next_ + 12, texture_.colour);
        next_ += vertex_bytes;
    };
    // The corners go round the outline, so triangles 0 1 2 and 0 2 3 share the diagonal from 0 to
    // 2.
    put(from, 1.0f, 0, 0);
    put(from, -1.0f, span, 0);
    put(to, -1.0f, span, span);
    put(to, 1.0f, 0, span);
    dl_.put(dl::vertex(4, 0, written));
    dl_.put(dl::triangle(0, 1, 2));
    dl_.put(dl::triangle(0, 2, 3));
    return true;
}

} // namespace game
