/*
 * Spawns a short-lived object that tints one view with a colour and fades it out.
 * flash_overlay_create stores the colour, the view and an alpha step in the object's payload,
 * flash_overlay_update derives the alpha from the remaining lifetime, and flash_overlay_draw fills
 * the viewport when the view being drawn matches. The update reads the lifetime but does not
 * change it.
 */
#include "game/menus/flash_overlays.h"

#include "game/division.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/menus/screen_rects.h"
#include "game/kit.h"
#include "game/behaviours/common/handler_objects.h"

namespace game {

namespace fo = flash_overlay;

RECOMP_FUNC void flash_overlay_create(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t red = U32(ctx->r4) & 0xFF, green = U32(ctx->r5) & 0xFF, blue = U32(ctx->r6) & 0xFF;
    const uint32_t alpha = U32(ctx->r7) & 0xFF;
    // The first four arguments come in registers and the rest from the stack, starting at word 4.
    // The lifetime is cut to a signed 16-bit value, so the test below also rejects one that turns
    // negative.
    const int16_t lifetime = static_cast<int16_t>(arg_word(rdram, ctx, 4));
    const uint32_t view = arg_word(rdram, ctx, 5) & 0xFF, tag = arg_word(rdram, ctx, 6) & 0xFF;
    const uint32_t group = arg_word(rdram, ctx, 7);
    if (lifetime <= 0) return;
    // Alpha lost per tick, in whole numbers: alpha 200 over 30 ticks gives 6. The lifetime is at
    // least 1 here, so the step never exceeds 255.
    const int32_t step = div_or(static_cast<int32_t>(alpha), lifetime, 0);
    // Lifetime counted down by the system (flags 1), no expire handler.
    const vaddr object = U32(fn::spawn_simple_object(rdram, ctx, static_cast<int32_t>(lifetime), -1, fo::update_handler,
                                                     fo::draw_handler, 1, 0, fo::payload_size, tag, group));
    if (object == 0) return;
    // The payload is filled on the stack and copied in whole.
    StackFrame frame(rdram, ctx, 0x18);
    // Biased by the offset of red so that the object's field offsets address the stack buffer
    // directly.
    const vaddr payload = frame.at(0x10) - fo::red;
    write_u8(rdram, payload + fo::red, static_cast<uint8_t>(red));
    write_u8(rdram, payload + fo::green, static_cast<uint8_t>(green));
    write_u8(rdram, payload + fo::blue, static_cast<uint8_t>(blue));
    write_u8(rdram, payload + fo::alpha, static_cast<uint8_t>(alpha));
    write_u8(rdram, payload + fo::view, static_cast<uint8_t>(view));
    // This byte is part of the block memcpy copies, so it is given a definite value.
    write_u8(rdram, payload + fo::view + 1, 0);
    write_u16(rdram, payload + fo::step, static_cast<uint16_t>(step));
    fn::memcpy(rdram, ctx, into(object + fo::red), ptr(payload + fo::red), fo::payload_size);
}

RECOMP_FUNC void flash_overlay_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    // With step 6 the alpha is 180 at 30 ticks left and 60 at 10. Rounding the step down keeps the
    // product within the starting alpha, and so within a byte, while the lifetime stays at or
    // below its starting value.
    const int32_t product = read_s16(rdram, object + fo::step) * read_s16(rdram, object + fo::lifetime);
    write_u8(rdram, object + fo::alpha, static_cast<uint8_t>(product));
}

RECOMP_FUNC void flash_overlay_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), object = U32(ctx->r5);
    const int16_t view = static_cast<int16_t>(ctx->r6);
    // On another view the list goes back unchanged, so nothing is drawn there.
    if (read_u8(rdram, object + fo::view) != view) {
        ctx->r2 = reg_of(list);
        return;
    }
    ctx->r2 = reg_of(fn::viewport_fill_rect(rdram, ctx, into(list), read_u8(rdram, object + fo::alpha),
                                            read_u8(rdram, object + fo::red), read_u8(rdram, object + fo::green),
                                            read_u8(rdram, object + fo::blue), static_cast<int32_t>(view)));
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(flash_overlay_create, 0x15182670, 0xD8),
    GAME_FUNC(flash_overlay_update, 0x15182748, 0x20),
    GAME_FUNC(flash_overlay_draw, 0x15182768, 0x68),
};
} // namespace

extern const FunctionTable flash_overlay_functions = functions;

} // namespace game
