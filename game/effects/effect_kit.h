#pragma once
// What the effect objects share: the sprite-frame cycle of a 16.16 frame
// position, and the per-viewport light arrays with their light state.
#include "game/kernel/heap.h"

#include <array>
#include <cmath>

namespace game::effect_kit {

// How a frame position that leaves 0..frames × 65536 − 1 goes on.
struct FrameCycle {
    bool ping_pong;       // back and forth, the speed turned round
    bool end_past_last;   // past the last frame: the effect ends
    bool end_below_first; // below 0: the effect ends
    bool stop_on_last = false;   // past the last frame: held there, speed 0
    bool stop_on_first = false;  // below 0: held at 0, speed 0
};

// Steps the position by speed × ticks; true when the cycle asks the effect
// to end. A sprite without frames has no cycle to wrap into: its position
// stays where the step left it instead of looping for ever.
bool step_frame_cycle(uint8_t* rdram, vaddr position_at, vaddr speed_at, uint32_t frames, int32_t ticks,
                      FrameCycle cycle);

// One light array of count lights per viewport 0..last_view_index at
// arrays (four words), then the light state at state_at; with count 0 all
// five words stay as they are.
void alloc_light_arrays(uint8_t* rdram, recomp_context* ctx, vaddr arrays, vaddr state_at, uint32_t count);
// Hands the arrays of viewports 0..last_view_index and the light state back
// to the heap's sweep three frames on.
void release_light_arrays(uint8_t* rdram, recomp_context* ctx, vaddr arrays, vaddr state_at);

// life −= ticks as a 16-bit count; true when it fell below 0.
bool count_life_down(uint8_t* rdram, vaddr life_at, int32_t ticks);
// The frame count of entry `sprite` of effect_sprites.
uint32_t sprite_frame_count(uint8_t* rdram, uint32_t sprite);

// Lowers the level byte at level_at to life × factor while life is below
// start; it never raises it.
void fade_level(uint8_t* rdram, vaddr level_at, int32_t life, int16_t start, int16_t factor);

// The cosine of a 256-step byte angle (its low byte counts); the angle − 64
// gives the sine.
float byte_angle_cos(uint8_t* rdram, recomp_context* ctx, uint32_t angle);

} // namespace game::effect_kit

namespace game::effect_kit {

// Message 45 (two characters exchanged identities; data = character A, B,
// id byte A at +8, id byte B at +9): an owner that is one of them follows
// the other, owner word and id byte alike.
void follow_exchanged_owner(uint8_t* rdram, vaddr owner_at, vaddr id_at, vaddr data);
// The message data {character, id byte at +4} names the owner: the same
// record, or the same id byte.
bool owner_matches(uint8_t* rdram, vaddr owner_at, vaddr id_at, vaddr data);

} // namespace game::effect_kit

namespace game::effect_kit {

// A float vector of the effect maths.
struct V3 {
    float x, y, z;
    V3 operator+(V3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(V3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(float k) const { return {x * k, y * k, z * k}; }
    V3 operator/(float k) const { return {x / k, y / k, z / k}; }
    float dot(V3 o) const { return x * o.x + y * o.y + z * o.z; }
    float length() const { return std::sqrt(dot(*this)); }
};
inline V3 read_v3(uint8_t* rdram, vaddr at) {
    return {read_f32(rdram, at), read_f32(rdram, at + 4), read_f32(rdram, at + 8)};
}
inline void write_v3(uint8_t* rdram, vaddr at, V3 v) {
    write_f32(rdram, at, v.x);
    write_f32(rdram, at + 4, v.y);
    write_f32(rdram, at + 8, v.z);
}

using QuadCorners = std::array<V3, 4>;

// The viewport's half of a sprite's scratch block (slots at sprite +0x100);
// a block just made gets the quad (+0xC0) in both halves. 0 when no block
// can be had.
vaddr quad_vertex_block(uint8_t* rdram, recomp_context* ctx, vaddr sprite, int16_t view);
// Each coordinate truncated toward zero, its low 16 bits stored; flag 0.
void put_quad_corners(uint8_t* rdram, vaddr vertices, const QuadCorners& corners);

// A horizontal offset d over a plane rising by `slope` per unit: with
// e = d × slope and k = |d| / √(d² + e²), the offset shortened to d × k, so
// that its length along the slope stays |d|, and the rise k × e that goes
// with it. A zero offset gives 0 and 0 (no division).
struct SlopeLeg {
    float offset, rise;
};
SlopeLeg along_slope(float d, float slope);

} // namespace game::effect_kit

namespace game::effect_kit {

// The render state a sprite or a decal sets before its vertices: the two
// colours by mode, the geometry mode, the texture when there is one, then
// environment and primitive colour, combiner and other modes, each through
// the render-state cache.
struct QuadLook {
    vaddr colour;  // red, green, blue, alpha bytes
    uint32_t alpha_level, grey_level;
    uint32_t prim_mode, env_mode;
    uint32_t prim_min_level;
    uint32_t geometry;  // bits set; culling bits 0x600 cleared first
    uint8_t sprite;     // index of effect_sprites; 0xFF untextured
    int32_t frame_position;
    uint32_t texture_parameter, load_mode;
    uint32_t combiner, render_mode;
    uint32_t other_high;  // the palette mode is added when textured
};
vaddr emit_quad_look(uint8_t* rdram, recomp_context* ctx, vaddr dl, const QuadLook& look);

} // namespace game::effect_kit
