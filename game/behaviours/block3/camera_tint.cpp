// The order and number of script commands per call is behaviour: commands
// may change script state.
#include "game/behaviours/block3/camera_tint.h"

#include <algorithm>

#include "game/behaviours/common/camera_hooks.h"

namespace game {

using namespace camera_hooks;

namespace {
constexpr ColourSprings tint{camera_tint_data::camera_tint_state};
} // namespace

RECOMP_FUNC void camera_tint_filter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Without this condition the tint heads back to white and the springs below still run, so the
    // colour returns through them rather than being written directly.
    if (!holds(rdram, ctx, 0x403B)) {
        set_colour_target(rdram, tint, 255.0f, 255.0f, 255.0f);
        for (uint32_t word : {0x4031u, 0x4032u, 0x4033u}) tell(rdram, ctx, word, 0);
        // The mask clears exactly the bits 0x80021200 that the other branch sets, and then bit 8
        // is set, all in one store.
        store(rdram, c, cam::behaviour_flags, (load(rdram, c, cam::behaviour_flags) & 0x7FFDEDFFu) | 8);
    } else {
        for (uint32_t word : {0x4031u, 0x4032u, 0x4033u}) tell(rdram, ctx, word, 1);
        behaviour_bits(rdram, c, 0x80021200, true);
        // The first condition that holds wins and the later ones are not asked. Each lowers one
        // channel's target to 128 and leaves the other two at 255.
        if (holds(rdram, ctx, 0x4038)) {
            set_colour_target(rdram, tint, 128.0f, 255.0f, 255.0f);
        } else if (holds(rdram, ctx, 0x4039)) {
            set_colour_target(rdram, tint, 255.0f, 128.0f, 255.0f);
        } else if (holds(rdram, ctx, 0x403A)) {
            set_colour_target(rdram, tint, 255.0f, 255.0f, 128.0f);
        } else {
            set_colour_target(rdram, tint, 255.0f, 255.0f, 255.0f);
        }
        // This question comes before the early return on purpose of order: its command runs even
        // on calls that then stop at 0x4010.
        const uint32_t w = static_cast<uint32_t>(ask(rdram, ctx, 0x2007, 0xB7)) | 0x2000;
        if (!holds(rdram, ctx, 0x4010)) {
            // The channels hold where they are until the state comes back.
            store(rdram, c, cam::view_profile, 0);
            store(rdram, c, cam::height_offset_target, 0.0f);
            return;
        }
        store(rdram, c, cam::view_profile, 1);
        tell(rdram, ctx, 0x9000, 0x17, ask(rdram, ctx, w, 0x9C, 0x2000));
        const int32_t u = ask(rdram, ctx, w, 0x9A, 0x2000);
        // The second value is half of the raw answer, not of the clamped one: 400 gives 900 and
        // 200, while 1000 gives 1000 and 231.
        tell(rdram, ctx, 0x9000, 8, std::clamp(u, 900, 1190), std::clamp(u >> 1, 180, 231));
        store(rdram, c, cam::height_offset_target, 220.0f);
    }
    spring_colours(rdram, ctx, tint, c);
    // The channels go to words 0x30F3, 0x30F4 and 0x30F5, after the springs have moved, so the
    // script receives this call's colours.
    for (uint32_t ch = 0; ch < 3; ch++) tell(rdram, ctx, 0x30F3 + ch, 0x12, channel_byte(rdram, tint, ch, truncation_to_unsigned));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_tint_filter_update, 0x150ECC70, 0),
};
} // namespace

extern const FunctionTable camera_tint_functions = functions;

} // namespace game
