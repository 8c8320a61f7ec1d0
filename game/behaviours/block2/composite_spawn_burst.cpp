/*
 * Starts an effect built from several independent parts, or from a single joint stream, depending
 * on a variant number. The ring helpers each fill a parameter block on the stack and hand it to a
 * spawning service together with the caller's tag. The trickle update reuses the chunk helper with
 * smaller settings, so one run of it emits a weaker version of the opening burst.
 */
#include "game/behaviours/block2/composite_spawn_burst.h"

#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/type_effects/joint_effects.h"

namespace game {

namespace {

namespace cd = composite_burst_data;

// Holds just what differs between the two rings; the other block fields are fixed in chunk_ring.
// The two addresses point at game data that is read when the ring is fired.
struct ChunkRing {
    vaddr origin, second_base;
    float first, speed, speed_range;
    int16_t count, count_range;
};
constexpr ChunkRing burst_ring{cd::burst_origin, cd::burst_second, 3.0f, 9.0f, 8.0f, 8, 8};
constexpr ChunkRing trickle_ring{cd::trickle_origin, cd::trickle_second, 2.0f, 7.0f, 5.0f, 1, 2};

// Stores a base and its range as neighbouring halfwords. Negative values keep their two's
// complement form, so -75 is stored as 0xFFB5.
void put16(uint8_t* rdram, vaddr at, int16_t base, int16_t range) {
    write_u16(rdram, at, static_cast<uint16_t>(base));
    write_u16(rdram, at + 2, static_cast<uint16_t>(range));
}

void chunk_ring(uint8_t* rdram, recomp_context* ctx, const ChunkRing& k, uint32_t tag) {
    StackFrame frame(rdram, ctx, cd::burst_block_size);
    const vaddr b = frame.at(0);
    // Block fields not set below must read as zero rather than as old stack contents. The count is
    // in words, hence the division by 4.
    zero_words(rdram, b, cd::burst_block_size / 4);
    copy_words(rdram, b, k.origin, 3);
    write_f32(rdram, b + 0x0C, k.first);
    write_f32(rdram, b + 0x10, k.first);
    write_f32(rdram, b + 0x14, read_f32(rdram, k.second_base));
    write_f32(rdram, b + 0x1C, k.speed);
    write_f32(rdram, b + 0x20, k.speed_range);
    put16(rdram, b + 0x24, k.count, k.count_range);
    put16(rdram, b + 0x28, -75, 22);
    put16(rdram, b + 0x2C, -38, 35);
    put16(rdram, b + 0x30, 3, 2);
    put16(rdram, b + 0x34, 41, 0);
    write_u8(rdram, b + 0x38, 10);
    write_u8(rdram, b + 0x39, 40);
    write_u32(rdram, b + 0x3C, 1);
    write_u8(rdram, b + 0x54, 255);
    write_u8(rdram, b + 0x55, 255);
    fn::ring_piece_burst(rdram, ctx, ptr(b), tag);
}

void object_ring(uint8_t* rdram, recomp_context* ctx, uint32_t tag) {
    StackFrame frame(rdram, ctx, cd::ring_block_size);
    const vaddr b = frame.at(0);
    zero_words(rdram, b, cd::ring_block_size / 4);
    copy_words(rdram, b, cd::ring_origin, 3);
    put16(rdram, b + 0x0C, 6, 3);
    put16(rdram, b + 0x10, -74, 21);
    put16(rdram, b + 0x14, -38, 35);
    // Copying one word moves the float's bits unchanged from game data into the block.
    copy_words(rdram, b + 0x18, cd::ring_speed, 1);
    copy_words(rdram, b + 0x1C, cd::ring_speed_range, 1);
    put16(rdram, b + 0x20, 14, 14);
    put16(rdram, b + 0x24, -61, 28);
    write_u8(rdram, b + 0x28, 0xFF);
    write_u8(rdram, b + 0x29, 18);
    put16(rdram, b + 0x2A, 6, 6);
    write_u16(rdram, b + 0x2E, 0);
    put16(rdram, b + 0x30, 174, 115);
    put16(rdram, b + 0x34, 115, 135);
    write_u32(rdram, b + 0x38, cd::ring_template);
    write_u8(rdram, b + 0x3C, 255);
    write_u8(rdram, b + 0x3D, 255);
    fn::template56_ring(rdram, ctx, ptr(b), tag, 1u);
}

} // namespace

RECOMP_FUNC void type_spawn_composite(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const int32_t variant = S32(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF;
    // No character, no effect. Variants other than 0 and 1 also end without spawning anything.
    if (c == 0) return;
    if (variant == 1) {
        fn::joint_stream_create(rdram, ctx, ptr(c), 2u, tag, 0u);
        return;
    }
    if (variant != 0) return;
    // Each part stands alone: one its service refuses is simply missing.
    fn::joint_stream_create(rdram, ctx, ptr(c), 1u, tag, 0u);
    chunk_ring(rdram, ctx, burst_ring, tag);
    fn::spawn_simple_object_nq(rdram, ctx, cd::trickle_life, 0xFFFFFFFFu, 0u, 1u, 0u, 0u, tag, 0u);
    object_ring(rdram, ctx, tag);
}

RECOMP_FUNC void composite_trickle_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // The tag comes from the object's byte at 0xC, so the repeated rings carry the tag stored with
    // the object.
    chunk_ring(rdram, ctx, trickle_ring, read_u8(rdram, o + 0xC));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(type_spawn_composite, 0x150DB9E0, 0),
    GAME_FUNC(composite_trickle_update, 0x150DBC60, 0),
};
} // namespace

extern const FunctionTable composite_spawn_burst_functions = functions;

} // namespace game
