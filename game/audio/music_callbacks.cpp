// Track callbacks of the sound manager, run by the slot update.
#include <cmath>

#include "game/audio/listeners.h"
#include "game/audio/music_handlers.h"
#include "game/audio/music_service.h"
#include "game/audio/music_slots.h"
#include "game/audio/music_tracks.h"
#include "game/audio/names.h"
#include "game/audio/sound_environment.h"
#include "game/frame.h"
#include "game/scripting/entity_volumes.h"

namespace game {

using namespace audio;

namespace {

constexpr uint32_t all_channels = 0xFFFF, channel15 = 0x8000;
constexpr uint32_t env_mode_closed = 4;

struct CallbackArgs {
    uint32_t state, slot, x, y, z;
};
CallbackArgs callback_args(uint8_t* rdram, const recomp_context* ctx) {
    return {U32(ctx->r4), U32(ctx->r5) & 0xFF, U32(ctx->r6), U32(ctx->r7), arg_word(rdram, ctx, 4)};
}

void controller92(uint8_t* rdram, recomp_context* ctx, uint32_t track, uint32_t value) {
    fn::music_track_set_ctl92(rdram, ctx, track, value, all_channels);
}

// The distance across the floor from the camera at (x, z) to a point.
float across(uint32_t x, uint32_t z, float to_x, float to_z) {
    const float dx = bits_float(x) - to_x, dz = bits_float(z) - to_z;
    return std::sqrt(dx * dx + dz * dz);
}

// Room 19's music. The game keeps the point, the distances and the scales
// in data its description leaves open; these are the port's: the swell of
// channels 0 and 1 spans 3,000 units around the room's origin, channel 2
// rises over the 1,000 units below height 0.
namespace room19 {
constexpr int32_t room = 19;
constexpr float centre_x = 0.0f, centre_z = 0.0f, reach = 3000.0f;
constexpr float height = 0.0f, depth = 1000.0f;
constexpr uint32_t near_floor = 4, swell = 0xFF - near_floor;  // channels 0 and 1
constexpr uint32_t high_floor = 0x20, rise = 0xFF - high_floor;   // channel 2
// The state: 0 before the set-up, then the gate channels 0 and 1 were last
// given (1 until the first, as every gate is 4 or more).
constexpr uint32_t set_up = 1;
constexpr uint32_t player = 0, entity = 0x4041;
} // namespace room19

// Room 49's music: track 62, handed over to 61 in the room. Elsewhere its
// volume falls by 10 a unit of the camera's distance from (-4000, 0), from
// a loudest the game keeps in data; the port takes the volume room 49 gives.
namespace room49 {
constexpr int32_t room = 49;
constexpr uint32_t track = 62, next_track = 61, held_by = 9, handed = 2, mode = 4;
constexpr float point_x = -4000.0f, point_z = 0.0f, per_unit = 10.0f;
constexpr int32_t loudest = 0x7FFF, quietest = 100;
} // namespace room49

// The channels the event flag brings in with channel 15, by room.
uint32_t event_channels(int32_t room) {
    if (room == 1 || room == 12) return 0x7000;
    return room == 7 ? 0 : 0xCA;
}

} // namespace

RECOMP_FUNC void music_cb_event_layer(uint8_t* rdram, recomp_context* ctx) {
    const CallbackArgs a = callback_args(rdram, ctx);
    constexpr uint32_t open = 1, held = 2;
    uint32_t state = a.state;
    const vaddr h = a.slot < music_slot_count ? read_u32(rdram, music_host_word(a.slot)) : 0;
    if (h == 0 || load(rdram, h, music_track::applied_volume) < 500) {
        write_u32(rdram, audio_at::music_request_flags, read_u32(rdram, audio_at::music_request_flags) & ~1u);
    }
    const bool event = (read_u32(rdram, audio_at::music_request_flags) & 1) != 0;
    const int32_t room = current_room(rdram);
    if (event != ((state & open) != 0)) {
        // The event brings channel 15 in and the room's set out; its end
        // the reverse.
        call(rdram, ctx, seq_slot_switch_channels, a.slot, channel15, event ? 1u : 0u);
        if (const uint32_t set = event_channels(room); set != 0) {
            fn::music_player_fade_channels(rdram, ctx, a.slot, set, event ? 0u : 0xFFu, 0u);
        }
        call(rdram, ctx, seq_slot_set_channel_report, a.slot, 15u, event ? 1u : 0u);
        state = event ? state | open : state & ~open;
    }
    if (room == 39) {
        fn::sound_env_set_mode(rdram, ctx, env_mode_closed);
        if (!(state & held)) {
            controller92(rdram, ctx, 1, 1);
            state |= held;
        }
    } else if (state & held) {
        controller92(rdram, ctx, 1, 0);
        state &= ~held;
    }
    ctx->r2 = reg_of(state);
}

RECOMP_FUNC void music_cb_camera_volume(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t state = U32(ctx->r4);
    const uint32_t wanted = camera_flag(rdram) ? 1 : 0;
    if (state != wanted) fn::music_set_track_volume(rdram, ctx, 16u, wanted ? 1000u : 18000u);
    ctx->r2 = wanted;
}

RECOMP_FUNC void music_cb_origin_distance(uint8_t* rdram, recomp_context* ctx) {
    const CallbackArgs a = callback_args(rdram, ctx);
    uint32_t heard;
    {
        const StackFrame frame(rdram, ctx, 0x10);
        write_u32(rdram, frame.at(0), 0);
        write_u32(rdram, frame.at(4), 0);
        fn::sound_point_to_listener(rdram, ctx, 0u, 0u, 0u, 0x7FF8u, 3700u, 2600u, into(frame.at(0)), into(frame.at(4)),
                                    into(frame.at(8)));
        heard = read_u32(rdram, frame.at(4));
    }
    const uint32_t level = ((0x7FFF - heard) >> 8) & 0xFF;
    if (level != a.state >> 24) fn::music_set_channel_gates(rdram, ctx, 147u, level, 0x6000u);
    const uint32_t layers = U32(fn::music_handler_layers(rdram, ctx, a.state & 0xFFFFFF, a.slot, bits_float(a.x),
                                                         bits_float(a.y), bits_float(a.z))) & 0xFFFFFF;
    ctx->r2 = reg_of((level << 24) | layers);
}

RECOMP_FUNC void music_cb_controller92_once(uint8_t* rdram, recomp_context* ctx) {
    uint32_t state = U32(ctx->r4);
    if (state == 0) {
        controller92(rdram, ctx, 20, 1);
        state = 1;
    }
    ctx->r2 = reg_of(state);
}

RECOMP_FUNC void music_cb_room19_distance(uint8_t* rdram, recomp_context* ctx) {
    namespace r = room19;
    const CallbackArgs a = callback_args(rdram, ctx);
    uint32_t state = a.state;
    if (state == 0) {
        fn::music_player_fade_channels(rdram, ctx, a.slot, 0x0003u, 0x10u, 0u);
        call(rdram, ctx, seq_slot_set_gate_mask, a.slot, 0x0004u, 0u);
        state = r::set_up;
    }
    if (current_room(rdram) == r::room) {
        const float d = across(a.x, a.z, r::centre_x, r::centre_z);
        const uint32_t near = d >= r::reach ? r::near_floor
                                            : r::near_floor + U32(trunc_w_s(static_cast<float>(r::swell) *
                                                                            ((r::reach - d) / r::reach)));
        if (near != state) {
            call(rdram, ctx, seq_slot_set_gate_mask, a.slot, 0x0003u, near);
            state = near;
        }
        uint32_t low = 0;
        if (S32(fn::entity_test_for_player(rdram, ctx, r::player, r::entity)) == 0) {
            const float below = r::height - bits_float(a.y);
            const float share = below <= 0.0f ? 0.0f : below >= r::depth ? 1.0f : below / r::depth;
            low = r::high_floor + U32(trunc_w_s(static_cast<float>(r::rise) * share));
        }
        if (low != U32(call(rdram, ctx, seq_slot_channel_gate, a.slot, 2u))) {
            call(rdram, ctx, seq_slot_set_gate_mask, a.slot, 0x0004u, low);
        }
    }
    ctx->r2 = reg_of(state);
}

RECOMP_FUNC void music_cb_room49(uint8_t* rdram, recomp_context* ctx) {
    namespace r = room49;
    const CallbackArgs a = callback_args(rdram, ctx);
    uint32_t state = a.state;
    if (current_room(rdram) == r::room) {
        if (state == r::handed) {
            state = 0;
        } else {
            if (fn::music_find_slot_track(rdram, ctx, static_cast<int32_t>(r::held_by)) == 0) {
                controller92(rdram, ctx, r::track, 0);
                fn::music_set_track_volume(rdram, ctx, r::track, r::loudest);
                fn::music_crossfade(rdram, ctx, r::next_track, r::track, r::mode);
            }
            state = r::handed;
        }
    } else {
        const uint32_t level = read_u32(rdram, audio_at::music_handler_level);
        state = level == 0 ? 1 : level;
        const float d = across(a.x, a.z, r::point_x, r::point_z);
        const int32_t v = trunc_w_s(static_cast<float>(r::loudest) - r::per_unit * d);
        fn::music_set_track_volume(rdram, ctx, r::track, v < r::quietest ? r::quietest : v > r::loudest ? r::loudest : v);
    }
    ctx->r2 = reg_of(state);
}

RECOMP_FUNC void music_cb_room66(uint8_t* rdram, recomp_context* ctx) {
    const CallbackArgs a = callback_args(rdram, ctx);
    constexpr uint32_t held = 1, faded = 2;
    uint32_t state = a.state;
    if (current_room(rdram) == 66) {
        fn::sound_env_set_mode(rdram, ctx, env_mode_closed);
        if (!(state & held)) {
            controller92(rdram, ctx, 88, 1);
            state |= held;
        }
    } else if (state & held) {
        controller92(rdram, ctx, 88, 0);
        fn::music_set_track_volume(rdram, ctx, 88u, 16000u);
        state &= ~held;
    }
    if (!(state & faded)) {
        call(rdram, ctx, seq_slot_channel_fade, a.slot, 12u, 0u, 1u);
        state |= faded;
    }
    ctx->r2 = reg_of(state);
}

} // namespace game
