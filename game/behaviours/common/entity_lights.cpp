/*
 * Sets up lighting from the room's entities in one pass over the entity table. The entity's kind
 * decides the path: zones are linked into one of two lists, lights are created, and ambient or
 * default entities set colours. A light or ambient entity can also name a routine by number, which
 * the dispatch functions look up in a table and call.
 */
#include "game/behaviours/common/entity_lights.h"

#include "game/behaviours/common/room_start.h"
#include "game/frame.h"
#include "game/framework/room_data.h"
#include "game/kernel/heap.h"
#include "game/lights/lights.h"

namespace game {

using namespace entity_light_data;
namespace rs = room_start_data;

namespace {

// Adds at the front, so the list runs opposite to entity order: zones A then B give B, A. A node
// is two words, the next node and the entity's address.
void push_zone(uint8_t* rdram, recomp_context* ctx, vaddr head, vaddr entity) {
    // Zone nodes are level blocks: the next room entry drops both lists and
    // the level's blocks together.
    const vaddr node = heap::alloc(rdram, ctx, {8, heap::Owner::level});
    // When no node can be allocated, the zone is left out and the list stays intact.
    if (node == 0) return;
    write_u32(rdram, node + 4, entity);
    // The node takes over the old head before the head moves to it; the other way round, the rest
    // of the list would be lost.
    write_u32(rdram, node, read_u32(rdram, head));
    write_u32(rdram, head, node);
}

} // namespace

RECOMP_FUNC void level_entity_lights_setup(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < read_u32(rdram, room_data::entity_count); i++) fn::light_entity_setup(rdram, ctx, i);
}

// r4 holds an index into the entity table, not an address.
RECOMP_FUNC void light_entity_setup(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = read_u32(rdram, room_data::entities) + entity_size * U32(ctx->r4);
    // The kind is the upper six bits of the byte: 0x2D gives 11, whatever the low two bits hold.
    const uint32_t kind = read_u8(rdram, e + 0x15) >> 2;
    // Zones return before the made_live mark below, so they never receive it here.
    if (kind == ambient_zone_kind) return push_zone(rdram, ctx, rs::ambient_zone_list, e);
    if (kind == light_zone_kind) return push_zone(rdram, ctx, rs::light_zone_list, e);
    if (kind != light_kind && kind != ambient_kind && kind != defaults_kind) return;
    const uint32_t w18 = read_u32(rdram, e + 0x18), w1c = read_u32(rdram, e + 0x1C), w20 = read_u32(rdram, e + 0x20);
    // Colour comes lowest byte first: w18 = 0x80402010 gives r = 0x10, g = 0x20 and b = 0x40. For
    // a light the top byte is split further into a 7-bit value, here 0, and bit 31, here 1.
    const uint32_t r = w18 & 0xFF, g = (w18 >> 8) & 0xFF, b = (w18 >> 16) & 0xFF;
    write_u8(rdram, e + 0x16, read_u8(rdram, e + 0x16) | made_live);
    if (kind == light_kind) {
        const vaddr light = U32(fn::light_add_forward(rdram, ctx, static_cast<int32_t>(read_s16(rdram, e)),
                                                      static_cast<int32_t>(read_s16(rdram, e + 2)),
                                                      static_cast<int32_t>(read_s16(rdram, e + 4)), (w1c >> 8) & 0xFF,
                                                      r, g, b, (w18 >> 24) & 0x7F, w18 >> 31, (w20 >> 16) & 0xFF));
        // The low half of w20 is the starter's number, with 0 for none; a starter needs a light to
        // work on, so a failed creation skips it.
        if (light != 0 && (w20 & 0xFFFF) != 0) fn::light_starter_dispatch(rdram, ctx, ptr(light), w20 & 0xFFFF);
    } else if (kind == ambient_kind) {
        fn::ambient_color_request(rdram, ctx, r, g, b, 0u);
        // An ambient entity uses the whole word as its number, unlike a light; large values are
        // turned away by the dispatcher's range check.
        if (w20 != 0) fn::ambient_handler_dispatch(rdram, ctx, w20);
    } else {
        // Defaults write two colours, one from the low three bytes of each word; the top bytes
        // follow as parameters, w1c's before w18's.
        for (uint32_t c = 0; c < 3; c++) {
            write_u8(rdram, rs::default_colour_a + c, static_cast<uint8_t>(w18 >> (8 * c)));
            write_u8(rdram, rs::default_colour_b + c, static_cast<uint8_t>(w1c >> (8 * c)));
        }
        write_u8(rdram, rs::default_params, static_cast<uint8_t>(w1c >> 24));
        write_u8(rdram, rs::default_params + 1, static_cast<uint8_t>(w18 >> 24));
    }
}

RECOMP_FUNC void light_starter_dispatch(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t light = U32(ctx->r4);
    const int32_t index = S32(ctx->r5);
    // Numbers start at 1, and the signed compare also rejects values with the top bit set. The
    // table is indexed by the number itself, so its entry 0 is never read.
    if (index < 1 || index > starter_count) return;
    const vaddr routine = read_u32(rdram, light_starters + 4 * index);
    // An empty table entry is skipped. The routine gets its own number too, so one routine can
    // serve several entries.
    if (routine != 0) call_address(rdram, ctx, routine, light, static_cast<uint32_t>(index));
}

RECOMP_FUNC void ambient_handler_dispatch(uint8_t* rdram, recomp_context* ctx) {
    const int32_t index = S32(ctx->r4);
    // The same rule as for light starters, but the routine receives only its number, since no
    // light is involved.
    if (index < 1 || index > ambient_handler_count) return;
    const vaddr routine = read_u32(rdram, ambient_handlers + 4 * index);
    if (routine != 0) call_address(rdram, ctx, routine, static_cast<uint32_t>(index));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(level_entity_lights_setup, 0x150092DC, 88),
    GAME_FUNC(light_entity_setup, 0x15009334, 676),
    GAME_FUNC(light_starter_dispatch, 0x1500A94C, 68),
    GAME_FUNC(ambient_handler_dispatch, 0x1500AB5C, 68),
};
} // namespace

extern const FunctionTable entity_light_functions = functions;

} // namespace game
