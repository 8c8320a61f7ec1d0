/*
 * Two callbacks that write into the object given in r4 and answer 1, one copying a 64-byte
 * identity matrix and the other storing a scaled byte.
 */
#include "game/behaviours/block2/table_callbacks.h"

#include "game/frame.h"
#include "game/gfx/view_setup.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"

namespace game {

RECOMP_FUNC void matrix_identity_callback(uint8_t* rdram, recomp_context* ctx) {
    fn::memcpy(rdram, ctx, into(U32(ctx->r4)), ptr(identity_fixed_matrix), 64);
    ctx->r2 = 1;
}

RECOMP_FUNC void byte_scale_callback(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const vaddr source = read_u32(rdram, read_u32(rdram, object + 0x170) + 0x14);
    const float scaled = static_cast<float>(read_u8(rdram, source + 0x2F)) *
                         read_f32(rdram, block2_callback_data::byte_scale);
    // The product is cut towards zero and only its low eight bits are kept: 99.9 stores 99, but
    // 300.7 would store 44, so the scale has to keep results below 256.
    write_u8(rdram, object + 0x70, static_cast<uint8_t>(TRUNC_W_S(scaled)));
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(byte_scale_callback, 0x150C7670, 0),
    GAME_FUNC(matrix_identity_callback, 0x150C773C, 0),
};
} // namespace

extern const FunctionTable block2_callback_functions = functions;

} // namespace game
