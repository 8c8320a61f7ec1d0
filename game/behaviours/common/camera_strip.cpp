#include "game/behaviours/common/camera_strip.h"

#include <cmath>

#include "game/behaviours/common/vectors.h"

namespace game {

void CameraFacingStrip::write_vertex(const Vec3& v, int16_t s, int16_t t, uint8_t alpha) {
    write_u16(rdram_, next_, static_cast<uint16_t>(trunc_w_s(v.x)));
    write_u16(rdram_, next_ + 2, static_cast<uint16_t>(trunc_w_s(v.y)));
    write_u16(rdram_, next_ + 4, static_cast<uint16_t>(trunc_w_s(v.z)));
    write_u16(rdram_, next_ + 6, 0);
    write_u16(rdram_, next_ + 8, static_cast<uint16_t>(s));
    write_u16(rdram_, next_ + 10, static_cast<uint16_t>(t));
    write_u32(rdram_, next_ + 12, 0xFFFFFF00u | alpha);
    next_ += vertex_bytes;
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
    const int32_t at[3] = {trunc_w_s(pair.at.x), trunc_w_s(pair.at.y), trunc_w_s(pair.at.z)};
    const int32_t n[3] = {trunc_w_s(side.x), trunc_w_s(side.y), trunc_w_s(side.z)};
    write_vertex({at[0] + n[0], at[1] + n[1], at[2] + n[2]}, across_s[0]);
    write_vertex(at, across_s[1]);
    write_vertex({at[0] - n[0], at[1] - n[1], at[2] - n[2]}, across_s[2]);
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
    if (full_ || (!across && !room_for_pair())) {
        full_ = true;
        return false;
    }
    const Vec3 c = cross3(pair.along, sub3(pair.at, eye_));
    const float length_squared = dot3(c, c);
    Vec3 side{0.0f, 0.0f, 0.0f};
    // A segment pointing at the camera has no side: both vertices meet.
    if (length_squared != 0.0f) {
        const float k = pair.half_width / std::sqrt(length_squared);
        side = {c.x * k, c.y * k, c.z * k};
    }
    if (across) return add_three_across(pair, side);
    const vaddr written = next_;
    const Vec3 plus{pair.at.x + side.x, pair.at.y + side.y, pair.at.z + side.z};
    const Vec3 minus{pair.at.x - side.x, pair.at.y - side.y, pair.at.z - side.z};
    const bool rows = layout_ == StripLayout::rows_along_t;
    const auto s = static_cast<int16_t>(pair.coordinate * coordinate_scale);
    if (rows) {
        const auto t = static_cast<int16_t>(pair.row + row_base);
        write_vertex(plus, plus_side_t, t, pair.alpha);
        write_vertex(minus, minus_side_t, t, pair.alpha);
    } else {
        write_vertex(plus, s, plus_side_t, pair.alpha);
        write_vertex(minus, s, minus_side_t, pair.alpha);
    }
    if (previous_pair_ != 0) {
        dl_.put(dl::vertex(4, 0, previous_pair_));
        dl_.put(dl::triangle(0, 1, 2));
        dl_.put(dl::triangle(1, 3, 2));
        if (!rows && previous_coordinate_ < pair.coordinate) {
            // The segment just joined runs down to the wrapped coordinate;
            // a copy with the unwrapped one starts the next.
            for (vaddr v = written; v < written + 2 * vertex_bytes; v += vertex_bytes) {
                write_u16(rdram_, v + 8, static_cast<uint16_t>(s - wrap_s));
            }
            if (room_for_pair()) {
                const vaddr copy = next_;
                for (uint32_t i = 0; i < 2 * vertex_bytes; i += 4) write_u32(rdram_, copy + i, read_u32(rdram_, written + i));
                for (vaddr v = copy; v < copy + 2 * vertex_bytes; v += vertex_bytes) {
                    write_u16(rdram_, v + 8, static_cast<uint16_t>(s));
                }
                next_ += 2 * vertex_bytes;
                previous_pair_ = copy;
                previous_coordinate_ = pair.coordinate;
                return true;
            }
            full_ = true;
        }
    }
    previous_pair_ = written;
    previous_coordinate_ = pair.coordinate;
    return true;
}

} // namespace game
