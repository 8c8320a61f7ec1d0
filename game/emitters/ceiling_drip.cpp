/*
 * Hangs a drop sprite under a ceiling emitter, lets it swell, then drops it to the floor.
 * ceiling_drip_expire fills a parameter block from the emitter, creates a quad object from it and
 * rewinds the emitter's timer. ceiling_drip_fall advances one drop by one step per call and keeps
 * its progress in the drop's own fields: first growth, then a fall with rising speed, then an
 * optional splash at floor height.
 */
#include "game/emitters/ceiling_drip.h"

#include "game/emitters/external_routines.h"
#include "game/frame.h"
#include "game/debris_effects/landing.h"
#include "game/gfx/leaf_maths.h"
#include "game/modes/sprite_objects.h"

namespace game {

namespace {

namespace cdp = ceiling_drip;
namespace dr = ceiling_drop;

// Field offsets are those of the finished object, while the block starts 0x10 bytes into it, so
// in_block subtracts in_object: a field at 0x40 is written at block + 0x30.
constexpr uint32_t block_size = 168, in_object = 0x10;
constexpr uint32_t object_group = 0x01, object_tag = 0x0C;
constexpr uint8_t drop_sprite = 69, splat_look = 5;
constexpr uint16_t drop_flags = 0x4880;
constexpr int16_t growth_limit = 10;

// A field of the quad object at its offset within the parameter block.
template <typename T>
vaddr in_block(vaddr block, RecordField<T> f) { return block + f.offset - in_object; }

} // namespace

RECOMP_FUNC void ceiling_drip_expire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20 + block_size);
    const vaddr b = frame.at(0x20);
    // The stack memory holds leftovers, so the block is cleared first; fields not set below, such
    // as growth and fall speed, then start at 0.
    for (uint32_t i = 0; i < block_size; i += 4) write_u32(rdram, b + i, 0);
    int16_t floor = load(rdram, o, cdp::floor_y);
    if (static_cast<float>(floor) == read_f32(rdram, cdp::no_floor)) {
        // No floor: the drop falls a fixed height and never splashes.
        floor = static_cast<int16_t>(trunc_w_s(static_cast<float>(load(rdram, o, cdp::y)) - cdp::drop_without_floor));
        // This must precede the copy of splat into the block below, or the drop would still carry
        // the old splash setting.
        store(rdram, o, cdp::splat, 0);
    }
    store<int16_t>(rdram, in_block(b, dr::growth_limit), growth_limit);
    store<int16_t>(rdram, in_block(b, dr::x), load(rdram, o, cdp::x));
    store<int16_t>(rdram, in_block(b, dr::y), load(rdram, o, cdp::y));
    store<int16_t>(rdram, in_block(b, dr::z), load(rdram, o, cdp::z));
    store<int16_t>(rdram, in_block(b, dr::floor_y), floor);
    store<uint16_t>(rdram, in_block(b, dr::flags), drop_flags);
    store<uint8_t>(rdram, in_block(b, dr::sprite), drop_sprite);
    store<int8_t>(rdram, in_block(b, dr::routine), dr::fall_routine);
    store<int8_t>(rdram, in_block(b, dr::splat), static_cast<int8_t>(load(rdram, o, cdp::splat)));
    write_u8(rdram, b + 0xA4, 128);
    fn::sprite_quad_init(rdram, ctx, into(b), 255u, 255u, 255u, 128u);
    fn::sprite_object_create(rdram, ctx, ptr(b), uint32_t{read_u8(rdram, o + object_tag)},
                             uint32_t{read_u8(rdram, o + object_group)});
    // The mask leaves 0 to 127, so the next wait is 100 to 227.
    store(rdram, o, cdp::timer, 100 + (U32(fn::rand_u32(rdram, ctx)) & 0x7F));
}

RECOMP_FUNC void ceiling_drip_fall(uint8_t* rdram, recomp_context* ctx) {
    const vaddr q = U32(ctx->r4);
    const int32_t ticks = read_s32(rdram, emitters_at::frame_ticks);
    // Size moves in steps of four growth units. At growth 4 the drop is 8 high and 2 wide; at
    // growth 8 it is 16 by 4, which passes a limit of 10, so the next call starts the fall.
    if (load(rdram, q, dr::height) < load(rdram, q, dr::growth_limit)) {
        const int32_t n = load(rdram, q, dr::growth) >> 2;
        store(rdram, q, dr::height, 8 * n);
        store(rdram, q, dr::width, 2 * n);
        store(rdram, q, dr::growth, load(rdram, q, dr::growth) + ticks);
        return;
    }
    // Speed rises by 1 per call, not per tick, up to the cap.
    const int32_t speed = load(rdram, q, dr::fall_speed) + 1 > dr::max_fall_speed ? dr::max_fall_speed
                                                                                  : load(rdram, q, dr::fall_speed) + 1;
    store(rdram, q, dr::fall_speed, speed);
    // Half of speed times ticks is the distance: speed 6 over 3 ticks lowers y by 9.
    const int32_t y = load(rdram, q, dr::y) - (low32(int64_t{speed} * ticks) >> 1);
    store(rdram, q, dr::y, y);
    if (y >= load(rdram, q, dr::floor_y)) return;
    if (load(rdram, q, dr::splat) == 1) {
        StackFrame frame(rdram, ctx, 0x30);
        const vaddr point = frame.at(0x20);
        write_f32(rdram, point, static_cast<float>(load(rdram, q, dr::x)));
        // The drop may have overshot, so the splash uses the floor height instead of y.
        write_f32(rdram, point + 4, static_cast<float>(load(rdram, q, dr::floor_y)));
        write_f32(rdram, point + 8, static_cast<float>(load(rdram, q, dr::z)));
        fn::splat_scatter(rdram, ctx, uint32_t{splat_look}, 30.0f, 255u, nullptr, ptr(point),
                          uint32_t{read_u8(rdram, q + object_tag)}, uint32_t{read_u8(rdram, q + object_group)});
    }
    store(rdram, q, dr::frame, -1);
}

namespace {
// Each entry gives a routine, its address and its length in bytes: 0x15193390 plus 292 is
// 0x151934B4, where the next one starts.
const GameFunction functions[] = {
    GAME_FUNC(ceiling_drip_expire, 0x15193390, 292),
    GAME_FUNC(ceiling_drip_fall, 0x151934B4, 428),
};
} // namespace

extern const FunctionTable ceiling_drip_functions = functions;

} // namespace game
