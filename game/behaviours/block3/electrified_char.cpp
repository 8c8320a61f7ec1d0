// The electrified character's crackle: each of its three timers fires on its
// own (the first update fires all three), is set again whether or not its
// effect could be made, and an effect refused simply does not show.
#include "game/behaviours/block3/electrified_char.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/behaviours/block4/arcs.h"
#include "game/lights/light_controllers.h"

namespace game {

namespace {

namespace ec = electrified_char;
namespace so = simple_object;

constexpr vaddr frame_ticks = 0x800BE9E4;

constexpr uint8_t arc_red = 174, arc_green = 210, arc_blue = 255;

// The timer after this frame's ticks; true when it ran out.
bool runs_out(uint8_t* rdram, vaddr payload, RecordField<int16_t> timer) {
    // The difference is stored even when it goes below zero, and exactly zero does not count as
    // run out. With 2 ticks a frame, a timer of 30 reaches 0 on the fifteenth update and fires on
    // the sixteenth at -2. The caller must then store a fresh timer, or the effect would fire on
    // every update.
    const int16_t left = static_cast<int16_t>(load(rdram, payload, timer) - read_s32(rdram, frame_ticks));
    store(rdram, payload, timer, left);
    return left < 0;
}

} // namespace

RECOMP_FUNC void electrified_char_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), payload = o + so::payload;
    const vaddr c = load(rdram, payload, ec::character);
    // The payload keeps the id its character should have, so a record that is empty or now carries
    // another id is caught here, before its position is used. The object's own timer becomes -1
    // and no crackle timer is touched.
    if (read_u32(rdram, c) == 0 || read_u8(rdram, c + 0x3B) != load(rdram, payload, ec::id)) {
        store(rdram, o, so::timer, -1);
        return;
    }
    const uint32_t tag = read_u8(rdram, o + 0x0C), group = read_u8(rdram, o + 0x01);
    StackFrame frame(rdram, ctx, 24);
    if (runs_out(rdram, payload, ec::light_timer)) {
        const vaddr position = frame.at(0), controller = frame.at(12);
        // The light takes whole coordinates, so each float is cut toward zero: -3.7 becomes -3.
        for (uint32_t i = 0; i < 3; i++) write_u32(rdram, position + 4 * i, U32(trunc_w_s(read_f32(rdram, c + 0x14 + 4 * i))));
        write_u8(rdram, controller, 3);
        write_u8(rdram, controller + 1, 255);
        write_u16(rdram, controller + 2, static_cast<uint16_t>(draw_range(rdram, ctx, 5, 10)));
        write_u8(rdram, controller + 4, 0);
        write_u8(rdram, controller + 5, 0);
        const uint32_t range = U32(draw_range(rdram, ctx, 50, 120));
        fn::light_at_position(rdram, ctx, ptr(controller), ptr(position), range, 255u, 255u, 255u, 255u, 0u, 0u, tag, group);
        store(rdram, payload, ec::light_timer, static_cast<int16_t>(draw_range(rdram, ctx, 69, 80)));
    }
    if (runs_out(rdram, payload, ec::arc_timer)) {
        const vaddr colour = frame.at(20);
        // The count is drawn once, as the loop starts. Each turn then makes five draw calls: one
        // for the colour's fourth byte, three words and a unit float.
        for (int32_t n = draw_range(rdram, ctx, 2, 2); n > 0; n--) {
            write_u8(rdram, colour, arc_red);
            write_u8(rdram, colour + 1, arc_green);
            write_u8(rdram, colour + 2, arc_blue);
            write_u8(rdram, colour + 3, static_cast<uint8_t>(draw_range(rdram, ctx, 150, 60)));
            // Drawn before the call because C++ leaves the order of argument evaluation open;
            // inside the argument list, the same random numbers could land on different
            // parameters.
            const uint32_t a = draw_u32(rdram, ctx), b = draw_u32(rdram, ctx), d = draw_u32(rdram, ctx);
            const float f = draw_unit(rdram, ctx);
            const auto s16 = [](int32_t v) { return U32(static_cast<int32_t>(static_cast<int16_t>(v))); };
            // b gives -63 to 65, d gives 10 to 30, and f = 0.5 gives 35. The s16 step
            // sign-extends, so -63 is passed as 0xFFFFFFC1.
            fn::char_type_effect_block4(rdram, ctx, ptr(c), s16(static_cast<int32_t>(a & 255)),
                                        s16(static_cast<int32_t>(b % 129) - 63), s16(static_cast<int32_t>(d % 21) + 10),
                                        4, 40.0f, f * 20.0f + 25.0f, 0, 2, ptr(colour), tag, group);
        }
        store(rdram, payload, ec::arc_timer, static_cast<int16_t>(draw_range(rdram, ctx, 25, 140)));
    }
    if (runs_out(rdram, payload, ec::flash_timer)) {
        const uint32_t a = draw_u32(rdram, ctx), b = draw_u32(rdram, ctx);
        fn::char_flash_burst(rdram, ctx, ptr(c), a & 255, U32(static_cast<int32_t>(b & 127) - 64), tag, group);
        store(rdram, payload, ec::flash_timer, static_cast<int16_t>(draw_range(rdram, ctx, 15, 25)));
    }
}

RECOMP_FUNC void electrified_char_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), payload = o + so::payload;
    // Passes the addresses of the payload's character and id, the pair the update checks, rather
    // than their values, with r6 cut to its low byte.
    fn::effect_message_default(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6) & 0xFF, into(payload + ec::character.offset),
                               into(payload + ec::id.offset), into(o));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(electrified_char_update, 0x150DFEFC, 0),
    GAME_FUNC(electrified_char_message, 0x150E02C0, 0),
};
} // namespace

extern const FunctionTable electrified_char_functions = functions;

} // namespace game
