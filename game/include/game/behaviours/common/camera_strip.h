#pragma once
// The camera-facing strip every ribbon and band draw writes: a pair of
// vertices per point, offset to both sides across the line from the camera,
// joined pair to pair by a four-vertex load and two triangles. The vertices
// go to a frame-scratch half and never past its end; where the texture
// coordinate wraps between two points the pair is written again with the
// unwrapped coordinate so the next segment carries on from it. Strips laid
// out by rows instead carry their texture coordinate along t (a row of the
// point plus 0x4000), the two sides along s, and never wrap. Textured strips
// take their coordinate per pair in 10.5 fixed point and their across
// coordinates, wrap step and wrap direction from a StripTexture; their sides
// may lie across the camera's yaw instead of across the line from the eye,
// leave the vertices' colour bytes to the scratch and join pair to pair by
// one G_TRI2.
// Trails step their s per pair themselves (the pair's row) with t 0x3FF on
// the plus side and 0 on the minus, and never wrap. Strips laid out three
// across put a vertex on the point itself between the two sides (s across
// the strip, t 0, colours 0, the side added to the point in whole units)
// and join group to group by a six-vertex load and four triangles.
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
    uint16_t row = 0;    // the coordinate of strips laid out by rows, the s of stepped trails
    float texel = 0.0f;  // the coordinate of textured strips, truncated
    Vec3 shift{};        // added to both vertices after the side (a wave across the strip)
};

enum class StripLayout { wrapping_s, rows_along_t, stepped_s, three_across, textured };

struct StripTexture {
    int16_t plus_across, minus_across;  // across coordinate of the plus and the minus side
    bool along_in_s = true;             // else the along coordinate goes to t, the across to s
    int32_t wrap_step = 0;              // taken off the far pair where the coordinate wraps
    bool wraps_falling = false;         // a wrap is a coordinate falling from pair to pair, else rising
    bool yaw_sides = false;             // side (w cos, 0, -w sin) instead of across the eye line
    float yaw_sin = 0.0f, yaw_cos = 0.0f;
    bool alpha_only = false;  // the vertices' red, green and blue bytes are left as the scratch holds them
    bool one_tri2 = false;    // a segment's two triangles in one G_TRI2
    uint32_t colour = 0xFFFFFFFF;  // the vertices' red, green and blue (top three bytes); alpha is the pair's
    bool given_sides = false;      // the pair's `along` is its side: the edges lie at `at` plus and minus it
};

class CameraFacingStrip {
public:
    static constexpr uint32_t vertex_bytes = 16;
    static constexpr int16_t plus_side_t = 0x43C0, minus_side_t = 0x4000;
    static constexpr int16_t stepped_plus_t = 0x3FF, stepped_minus_t = 0;
    static constexpr int16_t across_s[3] = {5, 4090, 8100};
    static constexpr int32_t coordinate_scale = 64, wrap_s = 0x4000, row_base = 0x4000;

    // Vertices go to [scratch, scratch + bytes); commands to dl on. The
    // routines the strip calls (the copy at a wrap) run on ctx.
    CameraFacingStrip(uint8_t* rdram, recomp_context* ctx, vaddr scratch, uint32_t bytes, const Vec3& eye, vaddr dl,
                      StripLayout layout = StripLayout::wrapping_s)
        : rdram_(rdram), ctx_(ctx), next_(scratch), end_(scratch + bytes), eye_(eye), dl_(rdram, dl), layout_(layout),
          texture_(texture_of(layout)) {}
    CameraFacingStrip(uint8_t* rdram, recomp_context* ctx, vaddr scratch, uint32_t bytes, const Vec3& eye, vaddr dl,
                      const StripTexture& texture)
        : rdram_(rdram), ctx_(ctx), next_(scratch), end_(scratch + bytes), eye_(eye), dl_(rdram, dl),
          layout_(StripLayout::textured), texture_(texture) {}

    // Writes the pair, and from the second pair on the segment that joins it
    // to the one before. False, with nothing written, once the scratch is full.
    bool add(const StripPair& pair);
    // A segment standing on its own (bolts): four vertices from `from` to
    // `to`, each end offset by +side and -side (the caller's, one for the
    // whole strip), s and t from 0 to span around the quad, loaded and drawn
    // as triangles (0, 1, 2) and (0, 2, 3). False, with nothing written,
    // once the scratch is full.
    bool add_quad(const Vec3& from, const Vec3& to, const Vec3& side, int16_t span);

    vaddr display_list() const { return dl_.position(); }

private:
    static StripTexture texture_of(StripLayout layout);
    bool room_for_pair() const { return end_ - next_ >= 2 * vertex_bytes; }
    Vec3 side_of(const StripPair& pair) const;
    float texel_of(const StripPair& pair) const;
    void write_vertex(const Vec3& v, int16_t along, int16_t across, uint8_t alpha);
    void set_along(vaddr pair, int32_t along);
    void write_vertex(const int32_t (&v)[3], int16_t s);
    bool add_three_across(const StripPair& pair, const Vec3& side);

    uint8_t* rdram_;
    recomp_context* ctx_;
    vaddr next_, end_;
    Vec3 eye_;
    DisplayListWriter dl_;
    StripLayout layout_;
    StripTexture texture_;
    vaddr previous_pair_ = 0;
    float previous_texel_ = 0.0f;
    bool full_ = false;
};

} // namespace game
