#include "game/debris_effects/ribbon_strip.h"

#include "game/behaviours/common/lit_objects.h"
#include "game/frame.h"
#include "game/debris_effects/frame_scratch.h"

namespace game::ribbon_strip {

void draw(uint8_t* rdram, recomp_context* ctx, vaddr object, vaddr list, int16_t view, uint32_t point_size,
          const StripTexture& texture, const Look& look) {
    namespace lo = lit_object;
    ctx->r2 = reg_of(list);
    const point_ring::Ring ring = point_ring::ring_of(rdram, object, point_size);
    if (ring.count < 2) return;
    const uint32_t bytes = scratch_bytes(ring.capacity);
    // Above the argument words of the render-state calls (up to eleven).
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr out = frame.at(0x30), sync = frame.at(0x34);
    write_u32(rdram, out, 0);
    fn::frame_scratch_get(rdram, ctx, into(object + lo::scratch_slots), static_cast<uint32_t>(int32_t{view}), bytes, into(out),
                          nullptr);
    const vaddr scratch = read_u32(rdram, out);
    ctx->r2 = reg_of(list);
    if (scratch == 0) return;
    write_u8(rdram, sync, 1);
    const vaddr dl = look.states(rdram, ctx, list, sync);
    // The strip writer stops at the last pair the block holds, so a chain
    // with more wraps than the scratch allows ends early instead of running
    // past the block.
    CameraFacingStrip strip(rdram, ctx, scratch, bytes, Vec3{0.0f, 0.0f, 0.0f}, dl, texture);
    bool room = true;
    ring.walk_newest_first([&](int i) {
        if (room) room = strip.add(look.pair(rdram, ring, i));
    });
    ctx->r2 = reg_of(strip.display_list());
}

} // namespace game::ribbon_strip
