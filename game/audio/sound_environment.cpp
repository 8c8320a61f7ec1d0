// Sound environment modes and their per-frame sending.
#include "game/audio/sound_environment.h"

#include "game/audio/external_routines.h"
#include "game/audio/music_handlers.h"
#include "game/audio/names.h"
#include "game/frame.h"
#include "game/audio/music_slots.h"
#include "game/hud/trig.h"

namespace game {

namespace {

// Works out a filter cutoff and resonance for two buses and one effect send level each frame, and
// passes on only what changed. func_10012020 starts from the default values, lets chosen_mode pick
// a mode, has work_out lay that mode's values over them, then calls send. The values last sent
// stay in console memory and serve both for the comparison and as the starting point of gradual
// changes. The base mode is cleared after use, so sound_env_set_mode has to be called again for
// each frame that wants it.
constexpr uint32_t no_mode = 0, fading = 4;
constexpr uint32_t cutoff_param = 9, resonance_param = 8;
constexpr float open_resonance = 127.0f;

// The mode constants K1..K9 of the game's data.
float k(uint8_t* rdram, uint32_t n) { return read_f32(rdram, audio_at::sound_env_constants + 4 * (n - 1)); }

float sine(uint8_t* rdram, recomp_context* ctx, float x) {
    return fn::sinf(rdram, ctx, x);
}

// Covers the share `by` of the distance left: from 100 towards 200 with 0.25 gives 125, and the
// step after that 143.75.
float approach(float current, float target, float by) { return current + (target - current) * by; }

struct Frame {
    float cutoff[2], resonance[2], level = 0.0f;
};

struct Sent {
    static float cutoff(uint8_t* rdram, uint32_t bus) { return read_f32(rdram, audio_at::sound_env_cutoffs_sent + 4 * bus); }
    static float resonance(uint8_t* rdram, uint32_t bus) {
        return read_f32(rdram, audio_at::sound_env_resonances_sent + 4 * bus);
    }
};

bool camera_asks_mode_1(uint8_t* rdram) {
    const vaddr info = read_u32(rdram, audio_ext::level_info);
    // The address is checked before the flag byte is read through it. Bit 0 set in that byte keeps
    // the camera from asking.
    return audio::camera_flag(rdram) && in_ram(info, audio_ext::level_info_env_flags + 1) &&
           (read_u8(rdram, info + audio_ext::level_info_env_flags) & 1) == 0;
}

uint32_t chosen_mode(uint8_t* rdram) {
    uint32_t mode = read_u32(rdram, audio_at::sound_env_mode_base);
    if (camera_asks_mode_1(rdram)) mode = 1;
    // Either override beats the camera and the base mode, and the first beats the second. An
    // override out of range still wins: 7 in the first gives no_mode, whatever the others hold.
    if (const uint32_t o1 = read_u32(rdram, audio_at::sound_env_override1); o1 != 0) {
        mode = o1;
    } else if (const uint32_t o2 = read_u32(rdram, audio_at::sound_env_override2); o2 != 0) {
        mode = o2;
    }
    return mode >= 1 && mode <= 5 ? mode : no_mode;
}

void set_fade(uint8_t* rdram, uint32_t state) { write_u32(rdram, audio_at::sound_env_fade_state, state); }
void set_game_bus(uint8_t* rdram, uint8_t bus) { write_u8(rdram, audio_at::sound_default_bus, bus); }

// The mode's values over the defaults.
void work_out(uint8_t* rdram, recomp_context* ctx, uint32_t mode, Frame& f) {
    const float phase = read_f32(rdram, audio_at::sound_env_phase);
    switch (mode) {
    case 1:
        f.level = 13.0f;
        f.resonance[0] = open_resonance;
        // With the sine between -1 and 1, the cutoff swings 200 either side of K2.
        f.cutoff[0] = 200.0f * sine(rdram, ctx, phase * k(rdram, 1)) + k(rdram, 2);
        set_fade(rdram, 0);
        break;
    case 2:
        f.level = 70.0f;
        f.resonance[0] = open_resonance;
        f.cutoff[0] = 200.0f * sine(rdram, ctx, phase * k(rdram, 3)) + 450.0f;
        set_fade(rdram, 0);
        break;
    case 3: {
        const float by = k(rdram, 4);
        // Each value starts from the one last sent, so mode 3 glides in over several frames. Its
        // cutoff chases a target that itself moves between 154 and 718.
        f.level = approach(read_f32(rdram, audio_at::sound_env_send_level), 52.0f, by);
        f.resonance[0] = approach(Sent::resonance(rdram, 0), open_resonance, by);
        f.cutoff[0] = approach(Sent::cutoff(rdram, 0), 436.0f + 282.0f * sine(rdram, ctx, phase * k(rdram, 5)),
                               k(rdram, 6));
        set_fade(rdram, 0);
        set_game_bus(rdram, 0);
        break;
    }
    case 4:
    case 5:
        f.resonance[1] = open_resonance;
        f.cutoff[1] = mode == 4 ? 400.0f : 520.0f;
        // Mode 4 alone arms the fade, which the default branch carries out once no mode is chosen.
        if (mode == 4) set_fade(rdram, fading);
        set_game_bus(rdram, 0);
        break;
    default:
        // After mode 4, bus 1's filter opens gradually; game sounds return
        // to it once it has passed the threshold.
        if (read_u32(rdram, audio_at::sound_env_fade_state) != fading) break;
        f.cutoff[1] = approach(Sent::cutoff(rdram, 1), k(rdram, 7), k(rdram, 8));
        // The value that crosses K9 is still sent this frame. With the fade state cleared, the
        // next frame without a mode uses the default cutoff.
        if (f.cutoff[1] >= k(rdram, 9)) {
            set_fade(rdram, 0);
            set_game_bus(rdram, 1);
        }
        break;
    }
}

void send(uint8_t* rdram, recomp_context* ctx, const Frame& f) {
    if (f.level != read_f32(rdram, audio_at::sound_env_send_level) ||
        read_f32(rdram, audio_at::sound_env_send_scale) != 1.0f) {
        for (uint32_t player = 0; player < 3; player++) {
            fn::music_player_set_fx_send(rdram, ctx, player, f.level / 127.0f, 1.0f);
        }
        write_f32(rdram, audio_at::sound_env_send_level, f.level);
        write_f32(rdram, audio_at::sound_env_send_scale, 1.0f);
    }
    // The player of index b carries bus b's filter.
    for (uint32_t bus = 0; bus < 2; bus++) {
        if (f.cutoff[bus] != Sent::cutoff(rdram, bus)) {
            // The parameter takes a whole number, but the float is what gets stored: 436.7 goes
            // out as 436, and the next approach still starts from 436.7.
            fn::music_player_set_effect_param(rdram, ctx, bus, bus, cutoff_param, 0u,
                                              static_cast<uint32_t>(trunc_w_s(f.cutoff[bus])));
            write_f32(rdram, audio_at::sound_env_cutoffs_sent + 4 * bus, f.cutoff[bus]);
        }
        if (f.resonance[bus] != Sent::resonance(rdram, bus)) {
            fn::music_player_set_effect_param(rdram, ctx, bus, bus, resonance_param, 0u,
                                              static_cast<uint32_t>(trunc_w_s(f.resonance[bus])));
            write_f32(rdram, audio_at::sound_env_resonances_sent + 4 * bus, f.resonance[bus]);
        }
    }
}

} // namespace

RECOMP_FUNC void sound_env_set_mode(uint8_t* rdram, recomp_context* ctx) {
    write_u32(rdram, audio_at::sound_env_mode_base, U32(ctx->r4));
}

// Also drops a fade in progress, after which the default cutoff applies without a glide.
RECOMP_FUNC void sound_env_reset(uint8_t* rdram, recomp_context*) {
    write_u32(rdram, audio_at::sound_env_fade_state, 0);
    write_u32(rdram, audio_at::sound_env_override1, 0);
    write_u32(rdram, audio_at::sound_env_override2, 0);
    write_u32(rdram, audio_at::sound_env_mode_base, 0);
}

RECOMP_FUNC void func_10012020(uint8_t* rdram, recomp_context* ctx) {
    Frame f;
    for (uint32_t bus = 0; bus < 2; bus++) {
        f.resonance[bus] = read_f32(rdram, audio_at::sound_env_default_resonances + 4 * bus);
        f.cutoff[bus] = read_f32(rdram, audio_at::sound_env_default_cutoffs + 4 * bus);
    }
    work_out(rdram, ctx, chosen_mode(rdram), f);
    write_f32(rdram, audio_at::sound_env_phase,
              read_f32(rdram, audio_at::sound_env_phase) + read_f32(rdram, audio_ext::frame_time));
    send(rdram, ctx, f);
    write_u32(rdram, audio_at::sound_env_mode_base, 0);
}

} // namespace game
