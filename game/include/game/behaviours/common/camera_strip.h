#pragma once
// The camera-facing strip every ribbon and band draw writes: a pair of
// vertices per point, offset to both sides across the line from the camera,
// joined pair to pair by a four-vertex load and two triangles. The vertices
// go to a frame-scratch half and never past its end; where the texture
// coordinate wraps between two points the pair is written again with the
// unwrapped coordinate so the next segment carries on from it. Strips laid
// out by rows instead carry their texture coordinate along t (a row of the
// point plus 0x4000), the two sides along s, and never wrap. Strips laid
// out three across put a vertex on the point itself between the two sides
// (s across the strip, t 0, colours 0, the side added to the point in whole
// units) and join group to group by a six-vertex load and four triangles.
#include "game/gfx/display_list.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"

namespace game {

struct StripPair {
    Vec3 at;           // the point the pair straddles
    Vec3 along;        // the segment's direction (the earlier point minus the later)
    float half_width;
    uint8_t coordinate;  // texture coordinate along the strip, wrapping at 256
    uint8_t alpha;
    uint16_t row = 0;    // the coordinate of strips laid out by rows
};

enum class StripLayout { wrapping_s, rows_along_t, three_across };

class CameraFacingStrip {
public:
    static constexpr uint32_t vertex_bytes = 16;
    static constexpr int16_t plus_side_t = 0x43C0, minus_side_t = 0x4000;
    static constexpr int32_t coordinate_scale = 64, wrap_s = 0x4000, row_base = 0x4000;
    static constexpr int16_t across_s[3] = {5, 4090, 8100};

    // Vertices go to [scratch, scratch + bytes); commands to dl on.
    CameraFacingStrip(uint8_t* rdram, vaddr scratch, uint32_t bytes, const Vec3& eye, vaddr dl,
                      StripLayout layout = StripLayout::wrapping_s)
        : rdram_(rdram), next_(scratch), end_(scratch + bytes), eye_(eye), dl_(rdram, dl), layout_(layout) {}

    // Writes the pair, and from the second pair on the segment that joins it
    // to the one before. False, with nothing written, once the scratch is full.
    bool add(const StripPair& pair);

    vaddr display_list() const { return dl_.position(); }

private:
    bool room_for_pair() const { return end_ - next_ >= 2 * vertex_bytes; }
    void write_vertex(const Vec3& v, int16_t s, int16_t t, uint8_t alpha);
    void write_vertex(const int32_t (&v)[3], int16_t s);
    bool add_three_across(const StripPair& pair, const Vec3& side);

    uint8_t* rdram_;
    vaddr next_, end_;
    Vec3 eye_;
    DisplayListWriter dl_;
    StripLayout layout_;
    vaddr previous_pair_ = 0;
    uint8_t previous_coordinate_ = 0;
    bool full_ = false;
};

} // namespace game
