// A shot's mark on the level: a decal in the plane of the hit triangle,
// turned and mirrored at random; two rooms skip or restyle some surfaces.
#include "game/behaviours/block4/shot_marks.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/collision/height_queries.h"
#include "game/gfx/leaf_maths.h"
#include "game/effects/decals.h"

namespace game {

namespace {

constexpr vaddr current_room = 0x800BE9F0;
// Marks a decal without a lifetime of its own; it is compared as a signed halfword, so an argument
// of 0xFFFF matches too.
constexpr int16_t no_lifetime = -1;

} // namespace

// Returns the result of the decal call in r2, or zero where the room's rules refuse a mark on this
// kind of surface.
RECOMP_FUNC void surface_kind_decal(uint8_t* rdram, recomp_context* ctx) {
    // Word 0 is the size, in f12.
    uint32_t a[10] = {};
    // Slot 0 is left at zero because the size arrives as a float register instead.
    for (uint32_t i = 1; i < 10; i++) a[i] = arg_word(rdram, ctx, i);
    float size = ctx->f12.fl;
    const vaddr triangle = a[2], point = a[3];
    const int16_t lifetime = static_cast<int16_t>(a[4]);
    const bool lit = (a[5] & 0xFF) != 0, render = (a[6] & 0xFF) != 0;
    uint8_t alpha = a[1] & 0xFF;

    const uint32_t kind = U32(fn::col_surface_kind(rdram, ctx, a[7]));
    const uint32_t room = read_u32(rdram, current_room);
    uint8_t texture = 92;
    ctx->r2 = 0;  // no mark until the decal is made
    if (room == 38 && kind == 2) return;
    if (room == 54) {
        if (kind == 9) return;
        size *= read_f32(rdram, shot_mark_data::room54_size);
        texture = 133;
        // Room 54 halves the opacity as well as scaling the size: 200 becomes 100 and 255 becomes
        // 127.
        alpha >>= 1;
    }

    StackFrame frame(rdram, ctx, shot_mark_data::template_size);
    const vaddr t = frame.at(0);
    for (uint32_t i = 0; i < shot_mark_data::template_size; i += 4) write_u32(rdram, t + i, 0);
    // Bit 0 is set only for a mark with a lifetime. For -1 the bit stays clear and 300 fills the
    // lifetime field; for 60 the bit is set and 60 is stored.
    write_u32(rdram, t + 0x00, 0x00029700u | (lifetime == no_lifetime ? 0u : 1u));
    write_u16(rdram, t + 0x04, static_cast<uint16_t>(lifetime == no_lifetime ? 300 : lifetime));
    write_u8(rdram, t + 0x06, texture);
    write_u8(rdram, t + 0x10, alpha);
    write_u8(rdram, t + 0x11, 255);
    write_u8(rdram, t + 0x15, 255);
    write_u8(rdram, t + 0x17, 7);
    write_u32(rdram, t + 0x18, render ? 0x003B0002u : 0x003B0001u);
    write_u16(rdram, t + 0x22, 10);
    write_u16(rdram, t + 0x24, 25);

    // The draws are separate statements because C++ does not fix the order in which call arguments
    // are evaluated; inside the call below, the random values could change places.
    const uint32_t r1 = U32(fn::rand_u32(rdram, ctx));
    const uint32_t r2 = U32(fn::rand_u32(rdram, ctx));
    const uint32_t r3 = U32(fn::rand_u32(rdram, ctx));
    // The low byte of r1 is the turn, 0 to 255. The two mirror bits combine to 0 to 3: r3 odd and
    // r2 even gives 2.
    ctx->r2 = reg_of(fn::decal_on_surface(rdram, ctx, ptr(t), 0u, 0u, ptr(triangle), read_f32(rdram, point),
                                          read_f32(rdram, point + 4), read_f32(rdram, point + 8), size, size, r1 & 0xFF,
                                          (r3 & 1) * 2 + (r2 & 1), lit ? 3u : 0u, lit ? 255u : 0u, 0u, a[8] & 0xFF,
                                          a[9] & 0xFF));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(surface_kind_decal, 0x15102920, 536),
};
} // namespace

extern const FunctionTable shot_mark_functions = functions;

} // namespace game
