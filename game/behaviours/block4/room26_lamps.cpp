// Room 26's lamps. A group going dark only switches its lights off; one
// lighting up again first plays its buzz, then switches them on, so the
// sound starts with the light.
#include "game/behaviours/block4/room26_lamps.h"

#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/tables.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/leaf_maths.h"
#include "game/lights/light_controllers.h"

namespace game {

namespace {

namespace rl = room26_lamps;

// The lamp number indexes a byte table of light group ids, so a message reaches a whole group. The
// index is not checked here; callers must keep it below lamp_count.
void tell_group(uint8_t* rdram, recomp_context* ctx, uint32_t lamp, uint8_t message) {
    fn::light_controllers_message(rdram, ctx, uint32_t{read_u8(rdram, rl::group_ids + lamp)}, uint32_t{message}, 0u);
}

// The id table holds 32-bit words, hence four bytes per entry. The size word is scratch for the
// loader; block4_assets_load never reads it back.
vaddr asset(uint8_t* rdram, recomp_context* ctx, vaddr size, uint32_t entry) {
    return U32(fn::asset_load_inflate(rdram, ctx, read_u32(rdram, rl::asset_ids + 4 * entry), into(size),
                                      rl::keep_level, 0u));
}

} // namespace

RECOMP_FUNC void lamp_flicker_noop(uint8_t*, recomp_context*) {}

RECOMP_FUNC void lamp_flicker_update(uint8_t* rdram, recomp_context* ctx) {
    // A nonzero argument leaves the frame counter and the lamps alike untouched.
    if (U32(ctx->r4) != 0) return;
    write_u8(rdram, rl::shared_anim_frame, static_cast<uint8_t>(read_u8(rdram, rl::shared_anim_frame) + 1));
    for (uint32_t i = 0; i < rl::lamp_count; i++) {
        const vaddr state = rl::lamp_states + i;
        // State 0 means lit and 1 means dark. The threshold counts flips per thousand draws: 20
        // would flip on remainders 0 to 19, or 2% of updates.
        const uint32_t threshold = read_u8(rdram, state) == 0 ? rl::lit_threshold : rl::dark_threshold;
        if (U32(fn::rand_u32(rdram, ctx)) % 1000 >= threshold) continue;
        const uint8_t flipped = read_u8(rdram, state) ^ 1;
        write_u8(rdram, state, flipped);
        if (flipped != 0) {
            tell_group(rdram, ctx, i, rl::message_off);
        } else {
            tell_group(rdram, ctx, i, rl::message_sound);
            tell_group(rdram, ctx, i, rl::message_on);
        }
    }
}

RECOMP_FUNC void block4_assets_load(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4);
    // The image advances every fourth update: counter values 12 to 15 all give 3. The second entry
    // is the image after it, wrapping at image_count.
    const uint32_t k = read_u8(rdram, rl::shared_anim_frame) >> 2;
    // Two of the seven places go to the images, so lamp_count must not exceed five.
    uint32_t entries[7] = {k % rl::image_count, (k + 1) % rl::image_count};
    // Entry 3 is the picture of a lit lamp, entry 4 that of a dark one.
    for (uint32_t i = 0; i < rl::lamp_count; i++) entries[2 + i] = 3 + read_u8(rdram, rl::lamp_states + i);
    StackFrame frame(rdram, ctx, 8);
    DisplayListWriter out(rdram, start);
    for (uint32_t n = 0; n < 7; n++) {
        const vaddr at = asset(rdram, ctx, frame.at(0), entries[n]);
        // The segment number times four goes in the low half: segment 8 would give 0xDB060020.
        out.put(0xDB060000u | ((rl::first_segment + n) * 4), at);
    }
    ctx->r2 = reg_of(out.position());
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(lamp_flicker_noop, 0x15100330, 12),
    GAME_FUNC(lamp_flicker_update, 0x15100340, 292),
    GAME_FUNC(block4_assets_load, 0x15100464, 412),
};
} // namespace

extern const FunctionTable room26_lamp_functions = functions;

} // namespace game
