/*
 * Recolours vertices in place by blending a group's base colours toward its target colours;
 * nothing is drawn here. The level and object entry points find their group and pass it with a
 * mode to one shared routine, which picks the vertex buffer and the source of the base colours.
 * Bases are read from separate tables and not from the buffer, so repeated calls do not build on
 * each other's results.
 */
#include "game/framework/colour_blends.h"

#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/screen_globals.h"

namespace game {

using namespace colour_groups;

namespace {

constexpr vaddr level_info_header = 0x800B0DF0;
// An item holds the address of its target colours, the address of its vertex numbers and their
// count.
constexpr uint32_t item_bytes = 12;
constexpr uint32_t vertex_bytes = 16;

// t runs in 256ths: 0 gives the base and 256 the target. From 10 to 5 at t = 128, -640 >> 8 is -3,
// giving 7. There is no clamp, and the cast keeps the low 8 bits.
uint8_t blended(uint8_t base, uint8_t target, int32_t t) {
    // The product's arithmetic shift rounds toward minus infinity.
    return static_cast<uint8_t>(base + ((static_cast<int32_t>(target) - base) * t >> 8));
}

} // namespace

RECOMP_FUNC void dbobj_group_draw_impl(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t g = U32(ctx->r4), mode = U32(ctx->r5), item = U32(ctx->r7);
    const int32_t t = S32(ctx->r6);
    const uint32_t object = arg_word(rdram, ctx, 4);
    const uint32_t n = read_u8(rdram, read_u32(rdram, item_counts) + g);
    if (n == 0) return;
    const uint8_t flags = read_u8(rdram, read_u32(rdram, level_info_header) + level_flags);
    const bool saved = (flags & from_saved) != 0;
    // The level and the objects have separate flags for having groups. Saved colours bypass both.
    if (!saved && ((mode == 0 && (flags & level_has_groups) == 0) || (mode == 1 && (flags & objects_have_groups) == 0))) {
        return;
    }
    uint32_t first = 0, last = n;
    // Either the whole group is blended or one item of it. An item number past the end changes
    // nothing.
    if (item != all_items) {
        if (item >= n) return;
        first = item;
        last = item + 1;
    }
    const vaddr buffer = mode == 0 ? read_u32(rdram, level_vertices)
                                   : read_u32(rdram, dbobj_at(rdram, object) + dbobj::vertex_buffers +
                                                         4 * (read_u8(rdram, frame_parity) & 1));
    // An object's colours start at its own entry in the shared base table, while the level's start
    // at 0.
    const uint32_t base_first = mode == 0 ? 0 : read_u16(rdram, read_u32(rdram, object_first_colour) + 2 * object);
    const vaddr group_items = read_u32(rdram, read_u32(rdram, items) + 4 * g);
    for (uint32_t i = first; i < last; i++) {
        const vaddr rec = group_items + item_bytes * i;
        const vaddr targets = read_u32(rdram, rec), list = read_u32(rdram, rec + 4);
        const int32_t count = read_s32(rdram, rec + 8);
        const vaddr saved_item = saved ? read_u32(rdram, read_u32(rdram, read_u32(rdram, saved_colours) + 4 * g) + 4 * i) : 0;
        for (int32_t k = 0; k < count; k++) {
            // v is the vertex number and places the result in the buffer. Targets and saved
            // colours are packed in list order and use k, whereas the shared base table is indexed
            // by v.
            const uint32_t v = read_u16(rdram, list + 2 * static_cast<uint32_t>(k));
            const vaddr base = saved ? saved_item + 3 * static_cast<uint32_t>(k)
                                     : read_u32(rdram, base_colours) + 3 * (base_first + v);
            const vaddr target = targets + 3 * static_cast<uint32_t>(k);
            for (uint32_t ch = 0; ch < 3; ch++) {
                // Bytes 12 to 14 of the 16-byte vertex are written, and byte 15 keeps its value.
                write_u8(rdram, buffer + vertex_bytes * v + 12 + ch,
                         blended(read_u8(rdram, base + ch), read_u8(rdram, target + ch), t));
            }
        }
    }
}

RECOMP_FUNC void level_group_draw(uint8_t* rdram, recomp_context* ctx) {
    fn::dbobj_group_draw_impl(rdram, ctx, 0u, 0u, U32(ctx->r4), U32(ctx->r5), 0u);
}

RECOMP_FUNC void dbobj_draw_group(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t t = U32(ctx->r4), item = U32(ctx->r5), id = U32(ctx->r6) & 0xFF;
    const vaddr o = U32(fn::dbobj_find(rdram, ctx, id));
    if (o == 0) return;
    // The shared routine wants the object's index, which is recovered from its distance to the
    // start of the array.
    const uint32_t index = (o - read_u32(rdram, dbobjs)) / dbobj::size;
    // The group number is the model id without bit 15.
    fn::dbobj_group_draw_impl(rdram, ctx, read_u16(rdram, o + dbobj::model_id) & 0x7FFFu, 1u, t, item, index);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(dbobj_group_draw_impl, 0x151739B0, 0),
    GAME_FUNC(level_group_draw, 0x15173C60, 0),
    GAME_FUNC(dbobj_draw_group, 0x15173C90, 0),
};
} // namespace

extern const FunctionTable colour_blend_functions = functions;

} // namespace game
