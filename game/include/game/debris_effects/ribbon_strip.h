#pragma once
// The strip a ribbon's draw handler makes of its lit object's point ring:
// nothing with fewer than two points or without the view's scratch half
// (capacity x 32 + 160 bytes from the object's scratch slots); else the
// effect's render states behind one pipe-sync byte, then one vertex pair per
// point from the newest to the oldest through the shared strip writer, each
// segment a four-vertex load and its two triangles. Where the texture
// coordinate wraps the pair is written again; a chain that would need more
// wraps than the scratch holds stops at the last pair that fits.
#include <cmath>

#include "game/behaviours/common/camera_strip.h"
#include "game/type_effects/point_ring.h"

namespace game::ribbon_strip {

// What differs from ribbon to ribbon.
class Look {
public:
    virtual ~Look() = default;
    // The effect's render states at dl, with the pipe-sync byte's address;
    // returns the cursor after them.
    virtual vaddr states(uint8_t* rdram, recomp_context* ctx, vaddr dl, vaddr sync) const = 0;
    // The pair of ring point `index` (its `along` is the side when the
    // texture takes given sides).
    virtual StripPair pair(uint8_t* rdram, const point_ring::Ring& ring, int index) const = 0;
};

// The unit mitre across point m on the floor plane, from the horizontal
// directions to its newer neighbour n and older neighbour o (each offset
// scaled by the given inverse length); a bend sharper than min_square allows
// (a hairpin) gives a zero side, so the ribbon pinches to nothing there. The
// direction is made a unit one either by its length's reciprocal or divided
// by its length, as the ribbon's own steps do it.
struct Mitre {
    float x, z;
};
enum class Unit { by_reciprocal, divided };
inline Mitre floor_mitre(Vec3 n, Vec3 m, Vec3 o, float newer_inverse, float older_inverse, float min_square,
                         Unit unit) {
    const float nx = (n.x - m.x) * newer_inverse, nz = (n.z - m.z) * newer_inverse;
    const float ox = (o.x - m.x) * older_inverse, oz = (o.z - m.z) * older_inverse;
    float x = oz - nz, z = nx - ox;
    const float square = x * x + z * z;
    if (!(square > min_square)) return {0.0f, 0.0f};
    const float length = std::sqrt(square);
    if (unit == Unit::divided) return {x / length, z / length};
    const float k = 1.0f / length;
    return {x * k, z * k};
}

inline uint32_t scratch_bytes(int capacity) { return static_cast<uint32_t>(capacity) * 32 + 160; }

// The draw handler's body for (object, list, view): v0 = the cursor after
// the strip, or list when nothing was drawn.
void draw(uint8_t* rdram, recomp_context* ctx, vaddr object, vaddr list, int16_t view, uint32_t point_size,
          const StripTexture& texture, const Look& look);

} // namespace game::ribbon_strip
