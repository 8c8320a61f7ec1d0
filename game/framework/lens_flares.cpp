#include "game/framework/lens_flares.h"

#include "game/framework/state_resets.h"
#include "game/kernel/heap.h"

namespace game {

using state_data::flare_list;

RECOMP_FUNC void flare_create(uint8_t* rdram, recomp_context* ctx) {
    const auto kind = static_cast<uint8_t>(ctx->r4);
    const auto strength = static_cast<uint8_t>(ctx->r5);
    const vaddr r = heap::alloc(rdram, ctx, {.size = flare::size, .owner = heap::Owner::level,
                                             .policy = heap::Policy::refuse_when_low});
    if (r == 0) {
        ctx->r2 = 0;
        return;
    }
    vaddr link = flare_list;
    while (read_u32(rdram, link) != 0) link = read_u32(rdram, link) + flare::next;
    write_u32(rdram, link, r);
    write_u32(rdram, r + flare::next, 0);
    write_u16(rdram, r + flare::intensity, 0);
    write_u8(rdram, r + flare::flags, 0);
    write_f32(rdram, r + flare::screen_x, 0.0f);
    write_f32(rdram, r + flare::screen_y, 0.0f);
    write_u8(rdram, r + flare::kind, kind);
    write_u8(rdram, r + flare::strength, strength);
    ctx->r2 = reg_of(r);
}

RECOMP_FUNC void flare_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    for (vaddr link = flare_list; read_u32(rdram, link) != 0; link = read_u32(rdram, link) + flare::next) {
        if (read_u32(rdram, link) != r) continue;
        write_u32(rdram, link, read_u32(rdram, r + flare::next));
        heap::free(rdram, ctx, r);
        return;
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(flare_create, 0x1517E080, 0),
    GAME_FUNC(flare_destroy, 0x1517E134, 0),
};
} // namespace

extern const FunctionTable lens_flare_functions = functions;

} // namespace game
