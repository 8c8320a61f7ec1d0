#include "game/framework/screen_passes.h"

#include "game/frame.h"
#include "game/framework/state_resets.h"
#include "game/gfx/viewports.h"
#include "game/modes/frame_lists.h"

namespace game {

namespace {

namespace vr = viewport_record;

// Flat, untextured, blended over what is drawn: the flash's render state.
constexpr DlCommand flash_state[] = {
    {0xD9E0FFFE, 0x00000000},  // clear z-buffering, fog, lighting, texture generation, LOD
    {0xD9FFFFFF, 0x00200004},  // set shading and smooth shading
    {0xE7000000, 0x00000000},  // pipe sync
    {0xE3000A01, 0x00000000},  // one-cycle
};
constexpr DlCommand flash_blend[] = {
    {0xE200001C, 0x00504340},  // force blend: pixel by its alpha over memory, no depth
    {0xE3000C00, 0x00000000},  // texture perspective off
    {0xE3000F00, 0x00000000},  // texture LOD off
    {0xFCFFFFFF, 0xFFFDF6FB},  // combine: primitive colour and alpha
};

uint32_t pixel(uint8_t* rdram, vaddr view, uint32_t field) {
    return truncation_to_unsigned(read_f32(rdram, view + field)) & 0x3FF;
}

} // namespace

RECOMP_FUNC void screen_fill_pass(uint8_t* rdram, recomp_context* ctx) {
    const vaddr at = U32(ctx->r4);
    const uint8_t level = read_u8(rdram, state_data::screen_flash_level);
    if (level == 0) {
        ctx->r2 = reg_of(at);
        return;
    }
    FrameListWriter list(rdram, at);
    for (const DlCommand& c : flash_state) list.put(c);
    list.put(0xFA000000, 0xFFFFFF00u | level);
    for (const DlCommand& c : flash_blend) list.put(c);
    const vaddr view = read_u32(rdram, viewports);
    list.put(0xF6000000 | pixel(rdram, view, vr::right) << 14 | pixel(rdram, view, vr::bottom) << 2,
             pixel(rdram, view, vr::left) << 14 | pixel(rdram, view, vr::top) << 2);
    ctx->r2 = reg_of(list.position());
}

// The second word is not read.
// contract: 2 words -> v0
RECOMP_FUNC void draw_nothing(uint8_t*, recomp_context* ctx) {
    ctx->r2 = ctx->r4;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(screen_fill_pass, 0x15172F70, 0),
    GAME_FUNC(draw_nothing, 0x151733D8, 0),
};
} // namespace

extern const FunctionTable screen_pass_functions = functions;

} // namespace game
