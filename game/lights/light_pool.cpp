/*
 * Owns the linked list of light records: it allocates, fills, unlinks and frees them, and switches
 * or resets them in bulk. The list starts at the word light_globals::light_list and runs through
 * each record's next field to a zero. New lights go to the tail, so list order is creation order.
 * light_add builds on light_alloc, which has already linked the record when it returns. The file
 * also hands out zeroed storage for per-object light state.
 */
#include "game/frame.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/lights/lights.h"
#include "game/kit.h"

namespace game {

namespace lr = light_record;
namespace lg = light_globals;

namespace {

// A zeroed block of level lifetime; the light records may fail, the
// per-object light storage is fatal when the heap runs out.
vaddr zeroed_block(uint8_t* rdram, recomp_context* ctx, uint32_t size, heap::Policy policy) {
    const vaddr block = heap::alloc(rdram, ctx, {size, heap::Owner::level, heap::Align::mode2, heap::Direction::lowest, policy});
    // The clearing is relied on: light_alloc never writes the next field, and its zero is what
    // ends the list.
    if (block != 0) fn::bzero(rdram, ctx, into(block), S32(size));
    return block;
}

// The next field is read after the callback returns, so a callback must not free the light it is
// given.
template <typename F>
void for_each_light(uint8_t* rdram, F&& each) {
    for (vaddr l = read_u32(rdram, lg::light_list); l != 0; l = load(rdram, l, lr::next)) each(l);
}

} // namespace

LightPosition light_world_position(uint8_t* rdram, vaddr light) {
    const int16_t x = load(rdram, light, lr::pos[0]);
    if (x != lr::by_reference) return {x, load(rdram, light, lr::pos[1]), load(rdram, light, lr::pos[2])};
    // With the marker in the first coordinate, the other two hold the high and low halves of an
    // address of three floats. The casts to uint16_t stop sign extension: a low half of 0x9000
    // would otherwise widen to 0xFFFF9000 and overwrite the high half in the OR.
    const vaddr floats = (uint32_t{static_cast<uint16_t>(load(rdram, light, lr::pos[1]))} << 16) |
                         static_cast<uint16_t>(load(rdram, light, lr::pos[2]));
    return {trunc_w_s(read_f32(rdram, floats)), trunc_w_s(read_f32(rdram, floats + 4)),
            trunc_w_s(read_f32(rdram, floats + 8))};
}

RECOMP_FUNC void light_alloc(uint8_t* rdram, recomp_context* ctx) {
    const vaddr light = zeroed_block(rdram, ctx, lr::size, heap::Policy::may_fail);
    ctx->r2 = reg_of(light);
    if (light == 0) return;
    // link is the address of the word that points to a record, at first the list head itself, so
    // an empty list needs no special case.
    vaddr link = lg::light_list;
    while (read_u32(rdram, link) != 0) link = read_u32(rdram, link) + lr::next;
    write_u32(rdram, link, light);
}

// The ten argument words are position (0 to 2), strength (3), colour (4 to 6), group mask (7), off
// (8) and owner id (9). When the allocation fails, nothing is stored.
RECOMP_FUNC void light_add(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[10];
    for (unsigned i = 0; i < 10; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr light = fn::light_alloc(rdram, ctx);
    if (light == 0) return;
    store(rdram, light, lr::kind, 0);
    for (uint32_t c = 0; c < 3; c++) store(rdram, light, lr::colour[c], a[4 + c]);
    store(rdram, light, lr::group_mask, a[7]);
    store(rdram, light, lr::off, a[8]);
    store(rdram, light, lr::view_exclude, 0);
    store(rdram, light, lr::owner_id, a[9]);
    // Passing by_reference as the first coordinate makes the other two the halves of an address,
    // as light_world_position reads them.
    for (uint32_t c = 0; c < 3; c++) store(rdram, light, lr::pos[c], a[c]);
    store(rdram, light, lr::spare_127, 127);
    store(rdram, light, lr::strength, a[3]);
}

RECOMP_FUNC void light_add_forward(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[10];
    // All ten words are read before the call, which sets up its own arguments in the same
    // registers and stack.
    for (unsigned i = 0; i < 10; i++) a[i] = arg_word(rdram, ctx, i);
    fn::light_add(rdram, ctx, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
}

RECOMP_FUNC void light_remove(uint8_t* rdram, recomp_context* ctx) {
    const vaddr light = U32(ctx->r4);
    // A light that is not on the list, or a zero address, matches nothing and is neither unlinked
    // nor freed.
    for (vaddr link = lg::light_list; read_u32(rdram, link) != 0; link = read_u32(rdram, link) + lr::next) {
        if (read_u32(rdram, link) != light) continue;
        // The next field must be read before the record is freed.
        write_u32(rdram, link, load(rdram, light, lr::next));
        heap::free(rdram, ctx, light);
        return;
    }
}

RECOMP_FUNC void light_set_by_owner(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t owner = static_cast<uint8_t>(ctx->r4), off = static_cast<uint8_t>(ctx->r5);
    for_each_light(rdram, [&](vaddr l) {
        if (load(rdram, l, lr::owner_id) == owner) store(rdram, l, lr::off, off);
    });
}

RECOMP_FUNC void light_frame_reset(uint8_t* rdram, recomp_context* ctx) {
    (void)ctx;
    for_each_light(rdram, [&](vaddr l) {
        store(rdram, l, lr::level_chosen, 0);
        store(rdram, l, lr::view_cached, 0);
    });
}

RECOMP_FUNC void light_state_alloc(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(zeroed_block(rdram, ctx, 16, heap::Policy::fatal));
}

RECOMP_FUNC void light_array_alloc(uint8_t* rdram, recomp_context* ctx) {
    // Two slots are reserved for each one counted in r4, so a count of 3 gives 6 slots.
    ctx->r2 = reg_of(zeroed_block(rdram, ctx, U32(ctx->r4) * 2 * light_slot::size, heap::Policy::fatal));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(light_state_alloc, 0x1515D440, 64),
    GAME_FUNC(light_array_alloc, 0x1515D480, 84),
    GAME_FUNC(light_alloc, 0x1515D520, 140),
    GAME_FUNC(light_add_forward, 0x1515D5AC, 76),
    GAME_FUNC(light_add, 0x1515D5F8, 164),
    GAME_FUNC(light_frame_reset, 0x1515D69C, 44),
    GAME_FUNC(light_remove, 0x1515F10C, 100),
    GAME_FUNC(light_set_by_owner, 0x1515F170, 64),
};
} // namespace

extern const FunctionTable light_pool_functions = functions;

} // namespace game
