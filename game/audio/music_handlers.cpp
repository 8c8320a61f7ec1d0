// Music requests and the track handlers that read them.
#include "game/audio/music_handlers.h"

#include "game/audio/external_routines.h"
#include "game/audio/listeners.h"
#include "game/audio/music_slots.h"
#include "game/audio/music_tracks.h"
#include "game/audio/names.h"
#include "game/audio/sound_environment.h"
#include "game/frame.h"
#include "game/behaviours/block2/ambient_effects.h"
#include "game/framework/weather.h"

namespace game {

using namespace audio;

namespace {

constexpr uint32_t layer_hold_ticks = 30;
// Layers 1 to 3 play on channels 10 to 12. Layer 0 means no layer, so the channel 9 it would give
// must not be touched.
constexpr uint32_t layer_channel_base = 9;
constexpr uint32_t pair_channels = 0xC0, pair_level = 0x80, pair_fade_time = 90;
constexpr int32_t average_room = 4, placed_room = 29, near_room = 55;

uint32_t flags(uint8_t* rdram) { return read_u32(rdram, audio_at::music_request_flags); }
void set_flags(uint8_t* rdram, uint32_t v) { write_u32(rdram, audio_at::music_request_flags, v); }
int32_t request_value(uint8_t* rdram) { return read_s32(rdram, audio_at::music_request_value); }
uint32_t request_arg(uint8_t* rdram) { return read_u32(rdram, audio_at::music_request_arg); }
uint32_t ticks(uint8_t* rdram) { return read_u32(rdram, audio_ext::frame_ticks); }

// The handlers' arguments after the state.
struct HandlerArgs {
    // The state is the handler's whole memory between calls: it arrives in r4, and the handler
    // returns the next one in r2. p1 to p3 are the raw bits of three floats.
    uint32_t state, slot, p1, p2, p3;
};
HandlerArgs handler_args(uint8_t* rdram, const recomp_context* ctx) {
    return {U32(ctx->r4), U32(ctx->r5) & 0xFF, U32(ctx->r6), U32(ctx->r7), arg_word(rdram, ctx, 4)};
}
// Lets another handler keep the layers going from its own arguments. The state is passed
// separately because a caller may keep its own data in the top byte and has to mask that off
// first.
uint32_t run_layers(uint8_t* rdram, recomp_context* ctx, const HandlerArgs& a, uint32_t state) {
    return U32(
        fn::music_handler_layers(rdram, ctx, state, a.slot, bits_float(a.p1), bits_float(a.p2), bits_float(a.p3)));
}

// Volume and pan of a point as the nearest listener hears it; a distance
// word is handed only to the handlers whose steps take one.
struct Heard {
    uint32_t volume, pan;
};
enum class Distance { handed, none };
// Both result words are zeroed first, so a call that leaves them unwritten reads back as silence
// with pan 0. They live in the guest stack frame and must be read before it is released.
Heard heard_at(uint8_t* rdram, recomp_context* ctx, int32_t x, int32_t y, int32_t z, uint32_t volume, uint32_t far,
               uint32_t near, Distance asked = Distance::handed) {
    const StackFrame frame(rdram, ctx, 0x10);
    const vaddr pan = frame.at(0), heard = frame.at(4);
    const vaddr distance = asked == Distance::handed ? frame.at(8) : 0;
    write_u32(rdram, pan, 0);
    write_u32(rdram, heard, 0);
    fn::sound_point_to_listener(rdram, ctx, x, y, z, volume, far, near, into(pan), into(heard), into(distance));
    return {read_u32(rdram, heard), read_u32(rdram, pan)};
}

void channel_levels(uint8_t* rdram, recomp_context* ctx, uint32_t slot, uint32_t mask, uint32_t level) {
    call(rdram, ctx, seq_slot_set_gate_mask, slot, mask, level);
}
void channel_fade(uint8_t* rdram, recomp_context* ctx, uint32_t slot, uint32_t mask, uint32_t level) {
    fn::music_player_fade_channels(rdram, ctx, slot, mask, level, 0u);
}
// Pan and the bit-7 flag (controller 65) on every channel of a mask.
void channel_pans(uint8_t* rdram, recomp_context* ctx, uint32_t slot, uint32_t mask, uint32_t pan) {
    // The pan byte holds two settings: 0xC0 gives pan 0x40 in the low seven bits and controller 65
    // at 1 from bit 7.
    for (uint32_t c = 0; c < 16; c++) {
        if (!(mask & (1u << c))) continue;
        fn::music_player_set_channel_pan(rdram, ctx, slot, c, pan & 0x7F);
        call(rdram, ctx, seq_slot_set_controller65, slot, c, pan >> 7);
    }
}

} // namespace

namespace audio {
// The record pointer comes from guest memory, so the range up to the end of the flag word is
// checked before the read. A pointer outside RAM counts as flag clear.
bool camera_flag(uint8_t* rdram) {
    const vaddr camera = read_u32(rdram, audio_ext::camera_records);
    return in_ram(camera, audio_ext::camera_env_flags + 4) &&
           (read_u32(rdram, camera + audio_ext::camera_env_flags) & 1) != 0;
}
int32_t current_room(uint8_t* rdram) { return read_s32(rdram, audio_ext::current_room); }
} // namespace audio

// Only the lowest set bit of the kind from 1 to 16 counts, so kind 3 acts as kind 1. Kinds 2, 4
// and 8 share the value word, and its meaning depends on the handler that reads it: a sum, a layer
// or a switch setting.
RECOMP_FUNC void sound_post_request(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t kind = U32(ctx->r4), value = U32(ctx->r5);
    if (kind & 1) {
        set_flags(rdram, flags(rdram) | request_flag::event);
    } else if (kind & 2) {
        // A running sum and count for the averaging handler.
        write_u32(rdram, audio_at::music_request_value, read_u32(rdram, audio_at::music_request_value) + value);
        write_u32(rdram, audio_at::music_request_arg, request_arg(rdram) + 1);
    } else if (kind & 4) {
        // Stored one higher because 0 in this word means no request: a posted 0 reads back as 1
        // and a posted 1 as 2. The argument word keeps what it held.
        write_u32(rdram, audio_at::music_request_value, value + 1);
        set_flags(rdram, flags(rdram) | request_flag::layer);
    } else if (kind & 8) {
        // The low byte picks the layer and the rest becomes level and pan. For 0x40FF0A the
        // argument is 0x40FF, level 0xFF with pan 0x40, and the byte 10 selects layer 1.
        write_u32(rdram, audio_at::music_request_arg, value >> 8);
        const uint32_t b = value & 0xFF;
        write_u32(rdram, audio_at::music_request_value, b == 0 || b == 4 || b == 5 ? 2 : b == 10 ? 1 : 3);
    } else if (kind & 16) {
        set_flags(rdram, flags(rdram) | request_flag::pair_fade);
    }
}

// Reads the requests without consuming them. Either output address may be 0 to skip that word; the
// flags are returned in r2.
RECOMP_FUNC void music_requests_get(uint8_t* rdram, recomp_context* ctx) {
    const vaddr value_out = U32(ctx->r4), arg_out = U32(ctx->r5);
    if (value_out != 0) write_u32(rdram, value_out, read_u32(rdram, audio_at::music_request_value));
    if (arg_out != 0) write_u32(rdram, arg_out, request_arg(rdram));
    ctx->r2 = reg_of(flags(rdram));
}

RECOMP_FUNC void music_set_handler_param(uint8_t* rdram, recomp_context* ctx) {
    // Half the given value, by a signed shift, so 5 is stored as 2. music_cb_room49 returns this
    // word as its state outside its room, with 1 in place of 0.
    write_u32(rdram, audio_at::music_handler_level, static_cast<uint32_t>(S32(ctx->r4) >> 1));
}

// Packs its state as layer in bits 0-1, hold in 2-7, level in 8-15, pan in 16-23 and the pair's
// countdown in 24-31. Layer 1 with 28 ticks left, level 0xFF and pan 0x40 is 0x0040FF71. Callers
// that keep a level of their own in the top byte pass in and take back just the low 24 bits.
RECOMP_FUNC void music_handler_layers(uint8_t* rdram, recomp_context* ctx) {
    const HandlerArgs a = handler_args(rdram, ctx);
    const uint32_t incoming = a.state, old_layer = incoming & 3;
    uint32_t layer = old_layer, hold = (incoming >> 2) & 0x3F, level = (incoming >> 8) & 0xFF,
             pan = (incoming >> 16) & 0xFF, fade = incoming & 0xFF000000;
    const int32_t r = request_value(rdram);
    const uint32_t arg = request_arg(rdram);
    // Layer 2 is held against requests for other layers.
    if (r != 0 && !(layer == 2 && hold != 0 && r != 2)) {
        // The request has to be 1 to 3, since the layer has two bits in the packed state and a
        // larger number would run into the hold.
        layer = static_cast<uint32_t>(r);
        hold = layer_hold_ticks;
        level = arg & 0xFF;
        pan = (arg >> 8) & 0xFF;
    }
    if (hold != 0) {
        // A fresh request loses this pass's ticks too: 30 becomes 28 at two ticks a pass. The
        // subtraction is signed so that a long pass goes below zero and ends the layer instead of
        // wrapping.
        const int32_t left = static_cast<int32_t>(hold) - static_cast<int32_t>(ticks(rdram));
        hold = left < 1 ? 0 : static_cast<uint32_t>(left);
        if (left < 1) layer = 0;
    }
    const uint32_t channel = layer + layer_channel_base;
    if (layer == old_layer) {
        // With the layer unchanged, only what differs is sent. Going from pan 0x40 to 0xC0 flips
        // bit 7, so controller 65 is switched on and pan 0x40 is sent again.
        if (layer != 0 && r != 0 && (incoming >> 8) != arg) {
            const uint32_t old_level = (incoming >> 8) & 0xFF, old_pan = (incoming >> 16) & 0xFF;
            if (level != old_level) call(rdram, ctx, seq_slot_set_gate, a.slot, channel, level);
            if (pan != old_pan) {
                if ((pan ^ old_pan) & 0x80) call(rdram, ctx, seq_slot_set_controller65, a.slot, channel, pan >> 7);
                fn::music_player_set_channel_pan(rdram, ctx, a.slot, channel, pan & 0x7F);
            }
        }
    } else {
        // The old layer's channel is cleared before the new one is opened. When the hold has run
        // out the new layer is 0 and this is the only step.
        if (old_layer != 0) fn::music_player_clear_channel_level(rdram, ctx, a.slot, old_layer + layer_channel_base);
        if (layer != 0) {
            call(rdram, ctx, seq_slot_set_gate, a.slot, channel, level);
            call(rdram, ctx, seq_slot_set_controller65, a.slot, channel, pan >> 7);
            fn::music_player_set_channel_pan(rdram, ctx, a.slot, channel, pan & 0x7F);
        }
    }
    if (flags(rdram) & request_flag::pair_fade) {
        // The flag is cleared as it is taken, so one post starts one countdown. A post during a
        // running countdown just refills it and leaves the gates of channels 6 and 7 alone.
        set_flags(rdram, flags(rdram) & ~request_flag::pair_fade);
        if (fade == 0) channel_levels(rdram, ctx, a.slot, pair_channels, pair_level);
        fade = 0xFF000000;
    }
    if (fade != 0) {
        // The countdown sits in the top byte, and the shift by 23 takes one off it for every two
        // ticks. An odd tick is dropped: three ticks take off 1. From 0xFF at two ticks a pass,
        // the fade-out starts on the 255th pass.
        const uint32_t d = (ticks(rdram) << 23) & 0xFF000000;
        if (d < fade) {
            fade -= d;
        } else {
            fn::music_player_fade_channels(rdram, ctx, a.slot, pair_channels, 0u, pair_fade_time);
            fade = 0;
        }
    }
    // Consumes the request; left in place, it would renew the hold on the next pass and the layer
    // would not run out.
    write_u32(rdram, audio_at::music_request_value, 0);
    ctx->r2 = reg_of((pan << 16) | (level << 8) | (hold << 2) | layer | fade);
}

// Works only in room 4, where the sum and count gathered by kind 2 requests drive channel 12 of
// track 19. In other rooms the state goes through the layers handler unchanged.
RECOMP_FUNC void music_handler_average(uint8_t* rdram, recomp_context* ctx) {
    const HandlerArgs a = handler_args(rdram, ctx);
    if (current_room(rdram) != average_room) {
        ctx->r2 = reg_of(run_layers(rdram, ctx, a, a.state));
        return;
    }
    constexpr uint32_t driven = 1, set_up = 2, track = 19, channel12 = 0x1000;
    uint32_t state = a.state;
    const int32_t count = static_cast<int32_t>(request_arg(rdram));
    if (count != 0) {
        // Integer average, scaled and capped at 100. A sum of 12000 over 3 posts averages 4000 and
        // gives 50; an average of 8000 or more gives 100. The test for a zero count also guards
        // this division.
        const int32_t average = request_value(rdram) / count / 80;
        fn::music_set_channel_gates(rdram, ctx, track, static_cast<uint32_t>(average < 100 ? average : 100), channel12);
        // The first pass with no posts silences the channel once; clearing the bit keeps later
        // idle passes from sending it again.
        state |= driven;
    } else if (state & driven) {
        fn::music_set_volume(rdram, ctx, track, 0u, channel12, 0u);
        state &= ~driven;
    }
    // Sum and count are cleared together, so the next average covers only what is posted after
    // this pass.
    write_u32(rdram, audio_at::music_request_value, 0);
    write_u32(rdram, audio_at::music_request_arg, 0);
    if (!(state & set_up)) {
        // The level drops to 0 at once and comes back at the default step.
        fn::music_set_track_param(rdram, ctx, track, 0u, 1u);
        fn::music_set_track_param(rdram, ctx, track, uint32_t{full}, 0u);
        state |= set_up;
    }
    ctx->r2 = reg_of(state);
}

RECOMP_FUNC void music_handler_point_level(uint8_t* rdram, recomp_context* ctx) {
    const HandlerArgs a = handler_args(rdram, ctx);
    const uint32_t g = heard_at(rdram, ctx, 0, -377, 8227, 0x7FFF, 4000, 3000, Distance::none).volume;
    // Moves the high byte of the 16-bit volume to the top of the state: 0x5A3C becomes 0x5A000000,
    // level 0x5A. Changes within one step of 256 are not sent. The low 24 bits belong to the
    // layers handler.
    const uint32_t v = (g << 16) & 0xFF000000;
    if (v != (a.state & 0xFF000000)) fn::music_set_channel_gates(rdram, ctx, 77u, v >> 24, 0x6000u);
    ctx->r2 = reg_of(v | (run_layers(rdram, ctx, a, a.state & 0xFFFFFF) & 0xFFFFFF));
}

RECOMP_FUNC void music_handler_ambient(uint8_t* rdram, recomp_context* ctx) {
    const HandlerArgs a = handler_args(rdram, ctx);
    const uint32_t n0 = U32(call(rdram, ctx, seq_slot_channel_gate, a.slot, 0u)) +
                        U32(call(rdram, ctx, seq_slot_channel_gate, a.slot, 6u)) + 1;
    // Gate sums under 15 collapse to 1, which sets ambient level 0, and large ones stop at 255,
    // which sets 254. Gates 10 and 6 give 17 and so level 16. The result is never 0, so a starting
    // state of 0 differs and the first call sets the level.
    const uint32_t n = n0 > 255 ? 255 : n0 < 16 ? 1 : n0;
    if (n != a.state) fn::ambient_level_set(rdram, ctx, n - 1);
    ctx->r2 = n;
}

// Places three channel groups of track 34 at points in room 29 while requests 1 and 2 open or shut
// channels 5 to 11. The state keeps the request in bits 0-1, a countdown in 2-6, the set-up mark
// in bit 7, then the first point's pan and level.
RECOMP_FUNC void music_handler_three_points(uint8_t* rdram, recomp_context* ctx) {
    const HandlerArgs a = handler_args(rdram, ctx);
    constexpr uint32_t track = 34, set_up = 0x80, all_channels = 0xFFFF, upper_channels = 0xFE0;
    uint32_t state = a.state, first = 0;
    if (!(state & set_up)) {
        fn::music_set_track_volume(rdram, ctx, track, 24000u);
        if (read_u8(rdram, audio_ext::cutscene_flag) == 1) fn::music_set_track_param(rdram, ctx, track, 20u, 1u);
        // Starting from this bit alone leaves the last level at 0. The level computed below is at
        // least 0x40, so the first pass in the room sends the levels.
        state = set_up;
        first = 1;
    }
    if (current_room(rdram) != placed_room) {
        fn::music_player_stop(rdram, ctx, a.slot);
        ctx->r2 = reg_of(state);
        return;
    }
    const auto hear = [&](int32_t x, int32_t z) { return heard_at(rdram, ctx, x, 0, z, 0x7FFF, 3000, 300); };
    const auto floor_level = [](uint32_t g) { return (g < 0x4000 ? 0x4000 : g) >> 8; };
    const uint32_t last_pan = (state >> 8) & 0xFF, last_level = (state >> 16) & 0xFF;

    const Heard p1 = hear(-351, 407);
    const uint32_t level = p1.volume < 0x4000 ? 0x40 : p1.volume >> 8;
    // The state has room for one level and one pan, so the first point's changes decide when the
    // other two points are sent as well.
    const bool level_changed = level != last_level, pan_changed = p1.pan != last_pan;
    if (level_changed) channel_levels(rdram, ctx, a.slot, 0x6, level);
    if (pan_changed) channel_pans(rdram, ctx, a.slot, 0x6, p1.pan);
    const Heard p2 = hear(-64, 543);
    if (level_changed) channel_levels(rdram, ctx, a.slot, 0x1, floor_level(p2.volume));
    // Channel 0 keeps the fixed pan 0x40; only the volume of the second point is used.
    if (pan_changed) channel_pans(rdram, ctx, a.slot, 0x1, 0x40);
    const Heard p3 = hear(-294, 656);
    if (level_changed) channel_levels(rdram, ctx, a.slot, 0x18, floor_level(p3.volume));
    if (pan_changed) channel_pans(rdram, ctx, a.slot, 0x18, p3.pan);

    const int32_t r = request_value(rdram);
    if (r != static_cast<int32_t>(state & 3)) {
        if (r == 1) {
            const int32_t countdown = static_cast<int32_t>((state >> 2) & 0x1F);
            if (countdown != 0) {
                // Counts down one for every two ticks, so 30 lasts 60 ticks. Until it ends the low
                // bits stay 0, which differs from request 1 and brings the next pass back here. At
                // the end controller 92 is released and the low bits become 1, which stops the
                // repeats.
                const int32_t left = countdown - static_cast<int32_t>(ticks(rdram) / 2);
                if (left <= 0) {
                    fn::music_track_set_ctl92(rdram, ctx, track, 0u, all_channels);
                    state = set_up | 1;
                } else {
                    state = (static_cast<uint32_t>(left) << 2) | set_up;
                }
            }
            fn::music_set_volume(rdram, ctx, track, 100u, upper_channels, 0u);
        } else if (r == 2) {
            // The low bits stay 0 here too, so this branch runs on every pass while request 2
            // stands. That keeps the countdown full, and it starts to fall only once request 1
            // replaces it.
            state = set_up | (30u << 2);
            fn::sound_env_set_mode(rdram, ctx, 4u);
            fn::music_track_set_ctl92(rdram, ctx, track, 1u, all_channels);
            fn::music_set_volume(rdram, ctx, track, 0u, upper_channels, first);
        }
    }
    ctx->r2 = reg_of(((level & 0xFF) << 16) | ((p1.pan & 0xFF) << 8) | (state & 0xFF));
}

// The state is the set-up bit plus the last request taken. The set-up pass returns early, so a
// waiting request is acted on from the next call. The request word is not cleared here; comparing
// it with the state is what keeps a fade from restarting every pass.
RECOMP_FUNC void music_handler_layer_switch(uint8_t* rdram, recomp_context* ctx) {
    const HandlerArgs a = handler_args(rdram, ctx);
    constexpr uint32_t track = 35, set_up = 0x80, group = 0x1E;
    uint32_t state = a.state;
    if (!(state & set_up)) {
        state |= set_up;
        // Sets the gates of channels 1 to 4 to 1 and gives channel 0 the level passed in.
        const auto quiet_groups = [&](uint32_t channel0) {
            channel_levels(rdram, ctx, a.slot, group, 1);
            channel_levels(rdram, ctx, a.slot, 0x1, channel0);
        };
        if (read_u8(rdram, audio_ext::cutscene_flag) == 1) {
            const uint8_t entry = read_u8(rdram, audio_ext::entry_sequence_byte);
            if (entry == 3) fn::music_set_track_volume(rdram, ctx, track, 250u);
            else if (entry == 6) quiet_groups(0x40);
            else fn::music_set_track_volume(rdram, ctx, track, 25000u);
            if (entry == 3 || entry == 6) fn::weather_request(rdram, ctx, 2u);
        } else {
            quiet_groups(1);
            fn::music_set_track_volume(rdram, ctx, track, 25000u);
        }
        ctx->r2 = reg_of(state);
        return;
    }
    if (current_room(rdram) != placed_room) {
        fn::music_player_stop(rdram, ctx, a.slot);
    } else if (const int32_t r = request_value(rdram); r != static_cast<int32_t>(state & 0x7F)) {
        if (r == 1) {
            // Request 1 leaves channel 0 alone at 0x40. Request 2 brings up channels 3 and 4,
            // takes out 1 and 2 and drops channel 0 to 1. Other values are only recorded.
            channel_fade(rdram, ctx, a.slot, group, 0);
            channel_fade(rdram, ctx, a.slot, 0x1, 0x40);
        } else if (r == 2) {
            channel_fade(rdram, ctx, a.slot, 0x18, 0xFF);
            channel_fade(rdram, ctx, a.slot, 0x6, 0);
            channel_fade(rdram, ctx, a.slot, 0x1, 1);
        }
        state = static_cast<uint32_t>(r) | set_up;
    }
    ctx->r2 = reg_of(state);
}

RECOMP_FUNC void music_handler_fade_near(uint8_t* rdram, recomp_context* ctx) {
    const bool flag = camera_flag(rdram);
    uint32_t volume = flag ? 0x7FFF : 12000;
    if (current_room(rdram) == near_room && !flag) {
        // The track sinks as the point gets louder: heard at 5000, the masked part is 4864 and
        // 7136 remains. Dropping the low byte makes the volume move in steps of 256. The heard
        // volume must not exceed 12000, or the unsigned subtraction would wrap.
        volume = 12000 - (heard_at(rdram, ctx, 2200, 1066, -1600, 12000, 3000, 1500).volume & 0xFF00);
    }
    fn::music_set_track_volume(rdram, ctx, 84u, volume);
    ctx->r2 = reg_of(volume | 0x80000000);
}

// The reverse of the handler above on the same track and point: in room 55 the volume rises with
// nearness, and the camera flag silences it there. In other rooms it is 24000 whatever the flag.
RECOMP_FUNC void music_handler_swell_near(uint8_t* rdram, recomp_context* ctx) {
    uint32_t volume = 24000;
    if (current_room(rdram) == near_room) {
        volume = camera_flag(rdram) ? 0 : heard_at(rdram, ctx, 2200, 1066, -1600, 24000, 3000, 1500).volume & 0xFF00;
    }
    fn::music_set_track_volume(rdram, ctx, 84u, volume);
    // The top bit keeps the returned state nonzero even at volume 0.
    ctx->r2 = reg_of(volume | 0x80000000);
}

} // namespace game
