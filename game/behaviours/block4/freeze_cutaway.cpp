// The time-freeze cut-away (class 100). States 1 to 3 count the frame's
// real ticks, so the fade and the hold take the same time whether or not
// the world stands still. A cut-away that ends early (the room changes
// while it holds) leaves time_divisor to the room change, which clears it.
#include "game/behaviours/block4/freeze_cutaway.h"

#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/audio/music_tracks.h"
#include "game/audio/sound_channels.h"
#include "game/audio/sound_player.h"
#include "game/camera/camera.h"
#include "game/debris_effects/image_passes.h"
#include "game/menus/screen_rects.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace fc = freeze_cutaway;
namespace fd = freeze_data;
namespace cr = character_record;

constexpr vaddr frame_ticks = 0x800BE9E4;

uint32_t real_ticks(uint8_t* rdram) { return read_u32(rdram, fd::frame_ticks_raw); }

// Points the player's camera at shown, which may be the player itself to go back. The fraction
// target is written after the follow call, so zero is what remains.
void cut_to(uint8_t* rdram, recomp_context* ctx, vaddr player, vaddr shown) {
    const vaddr camera = load(rdram, player, cr::camera);
    fn::camera_follow_character(rdram, ctx, into(camera), uint32_t{load(rdram, shown, cr::placement)});
    store(rdram, camera, camera_record::follow_fraction_target, 0.0f);
}

bool ready(uint8_t* rdram, vaddr o) {
    switch (load(rdram, o, fc::mode)) {
    case fc::wait_for_animation: {
        const vaddr anim = load(rdram, load(rdram, o, fc::player), cr::anim_state);
        // The float sits at byte 8, so twelve bytes must lie in memory before it is read.
        return in_ram(anim, 12) && read_f32(rdram, anim + 8) >= fc::animation_moment;
    }
    case fc::wait_for_timer: {
        const uint16_t timer = load(rdram, o, fc::timer);
        const uint32_t t = read_u32(rdram, frame_ticks);
        // Tested before subtracting, so the unsigned timer cannot pass below zero: 5 with 2 ticks
        // stores 3, while 2 with 2 ticks is ready. This wait uses frame_ticks, the later states
        // the raw count.
        if (timer <= t) return true;
        store(rdram, o, fc::timer, static_cast<uint16_t>(timer - t));
        return false;
    }
    // An unknown mode is never ready, so the object stays waiting.
    default: return false;
    }
}

void freeze(uint8_t* rdram, recomp_context* ctx, vaddr o) {
    store(rdram, o, fc::state, fc::fading_in);
    write_u8(rdram, fd::time_divisor, 1);
    // Has to come before the sting, which would otherwise be stopped along with the rest.
    fn::sound_states_stop_all(rdram, ctx);
    // The sting twice on each side, the right one a little lower.
    for (uint32_t i = 0; i < 2; i++) {
        fn::sound_play(rdram, ctx, fc::sting_sound, 0x7FFFu, 0u, 0u, 0u);
        fn::sound_play(rdram, ctx, fc::sting_sound, 0x7FFFu, 127u, -100, 0u);
    }
    fn::screen_effect_pass_switch(rdram, ctx, fc::pass_amount, fc::pass_kind);
    cut_to(rdram, ctx, load(rdram, o, fc::player), load(rdram, o, fc::focus));
}

} // namespace

RECOMP_FUNC void freeze_cutaway_create(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t mode = U32(ctx->r4) & 0xFF;
    const vaddr player = U32(ctx->r5), focus = U32(ctx->r6);
    const vaddr o = U32(fn::object_create(rdram, ctx, fc::object_class, 0u, fc::size, 0u, 255u, 1u));
    if (o != 0) {
        // Set in both modes, though only the timer mode counts it down. The hold uses the same
        // field later.
        store(rdram, o, fc::timer, fc::delay_ticks);
        store(rdram, o, fc::state, fc::waiting);
        store(rdram, o, fc::level, uint8_t{0});
        store(rdram, o, fc::player, player);
        store(rdram, o, fc::focus, focus);
        store(rdram, o, fc::mode, static_cast<uint8_t>(mode));
    }
    ctx->r2 = reg_of(o);
}

// Goes through waiting, fading in, holding and fading out in that order. The level is the fade
// strength that freeze_cutaway_draw reads, and it moves by level_step for each raw tick.
RECOMP_FUNC void freeze_cutaway_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const int32_t step = static_cast<int32_t>(fc::level_step * real_ticks(rdram));
    const int32_t level = load(rdram, o, fc::level);
    switch (load(rdram, o, fc::state)) {
    case fc::waiting:
        if (ready(rdram, o)) freeze(rdram, ctx, o);
        return;
    case fc::fading_in:
        // Added as int, so 250 plus 8 is 258 and ends at 255 instead of wrapping round in a byte.
        if (level + step < 255) {
            store(rdram, o, fc::level, static_cast<uint8_t>(level + step));
            return;
        }
        store(rdram, o, fc::level, uint8_t{255});
        store(rdram, o, fc::state, fc::holding);
        store(rdram, o, fc::timer, fc::hold_ticks);
        return;
    case fc::holding: {
        const uint16_t timer = load(rdram, o, fc::timer);
        if (real_ticks(rdram) < timer) {
            store(rdram, o, fc::timer, static_cast<uint16_t>(timer - real_ticks(rdram)));
            return;
        }
        // The freeze is lifted and the camera goes back to the player before the fade out begins.
        write_u8(rdram, fd::time_divisor, 0);
        fn::music_pause_all(rdram, ctx, 0u);
        const vaddr player = load(rdram, o, fc::player);
        cut_to(rdram, ctx, player, player);
        store(rdram, o, fc::state, fc::fading_out);
        return;
    }
    case fc::fading_out:
        if (level - step > 0) {
            // Scales the pass with the fade: a level of 128 gives 128 * 210 / 256, which is 105.
            fn::screen_effect_pass_switch(rdram, ctx, U32((level - step) * 210) >> 8, fc::pass_kind);
            store(rdram, o, fc::level, static_cast<uint8_t>(level - step));
            return;
        }
        // Nothing reads o after this; the pass is then switched off with zeros.
        fn::object_destroy(rdram, ctx, into(o));
        fn::screen_effect_pass_switch(rdram, ctx, 0u, 0u);
        return;
    default: return;
    }
}

// Returns the display list in r2, unchanged unless the fade rectangle is added. Only view 0 adds
// it.
RECOMP_FUNC void freeze_cutaway_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), o = U32(ctx->r5);
    const int16_t view = static_cast<int16_t>(ctx->r6);
    const uint32_t level = load(rdram, o, fc::level);
    ctx->r2 = reg_of(list);
    if (view != 0 || level == 0) return;
    // Full level, 255, gives 62, the strongest value passed.
    ctx->r2 = reg_of(fn::viewport_fill_rect(rdram, ctx, into(list), (level * 63) >> 8, 0u, 0u, 0u, 0u));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(freeze_cutaway_create, 0x15104170, 116),
    GAME_FUNC(freeze_cutaway_update, 0x151041E4, 680),
    GAME_FUNC(freeze_cutaway_draw, 0x1510448C, 104),
};
} // namespace

extern const FunctionTable freeze_cutaway_functions = functions;

} // namespace game
