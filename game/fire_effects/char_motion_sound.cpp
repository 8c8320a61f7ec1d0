// A character's motion sound loop: an idle sound while it stands, a louder
// loop while it moves, now and then an extra layer that fades in and out
// while it keeps moving, and a voice clip when its motion changes. The
// positioned-sound slot carries the character and a state word; a change of
// sound starts a new slot with the same callback and ends this one.
#include <cmath>

#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/fire_effects/char_effect_sets.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/audio/character_sounds.h"
#include "game/audio/sound_channels.h"

namespace game {

namespace {
namespace ms = motion_sound;
namespace ps = audio::positioned_sound;
namespace cr = character_record;

constexpr vaddr frame_ticks = 0x800BE9E4;
constexpr uint32_t slot_finished = 0x80;

// Cuts toward zero and keeps the low 16 bits: -5.7 becomes -5, or 0xFFFB. The update casts this
// back to a signed halfword, so values outside -32768 to 32767 wrap.
uint32_t coordinate(uint8_t* rdram, vaddr ch, uint32_t i) { return U32(trunc_w_s(load(rdram, ch, cr::pos[i]))) & 0xFFFF; }

// Registers the update as the slot's callback, with the character and state word as the two data
// words it reads back.
void play(uint8_t* rdram, recomp_context* ctx, uint16_t id, vaddr ch, int32_t volume, uint32_t state) {
    fn::sound_play_at_position(rdram, ctx, uint32_t{id}, coordinate(rdram, ch, 0), coordinate(rdram, ch, 1),
                               coordinate(rdram, ch, 2), U32(volume), ms::far, ms::near,
                               fn::char_motion_sound_update.address, ch, state, ms::slot_flags, 0u);
}

// 1 means moving with a target of the same sign, 2 means still fast while the target is zero or
// reversed, 0 means the rest. A speed of 6 gives 1 with target 2 and 2 with target 0; a speed of 3
// with target 0 gives 0.
uint32_t motion_of(float s, float q) {
    if ((s > 1.0f && q > 0.0f) || (s < -1.0f && q < 0.0f)) return 1;
    if ((s > 5.0f && q <= 0.0f) || (s < -5.0f && q >= 0.0f)) return 2;
    return 0;
}

} // namespace

RECOMP_FUNC void char_motion_sound_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    if (!in_ram(ch, cr::size)) return;
    play(rdram, ctx, ms::idle, ch, ms::idle_volume, 0);
}

RECOMP_FUNC void char_motion_sound_update(uint8_t* rdram, recomp_context* ctx) {
    const audio::OwnerCells c = audio::owner_cells(rdram, ctx);
    const vaddr ch = load(rdram, c.slot, ps::data1);
    // A result of 1 ends this slot and 0 keeps it. Ending is the preset, for a character that is
    // gone.
    ctx->r2 = 1;
    if (!in_ram(ch, cr::size) || load(rdram, ch, cr::life) == 0) return;
    // The state word packs the motion in bits 0 to 6, the fade direction in bit 7, the level in
    // bits 8 to 15 and the timer in bits 16 to 27.
    const uint32_t word = load(rdram, c.slot, ps::data2);
    const uint32_t m0 = word & 0x7F;
    uint32_t fade_in = (word >> 7) & 1;
    int32_t level = static_cast<int32_t>((word >> 8) & 0xFF), timer = static_cast<int32_t>((word >> 16) & 0xFFF);
    for (uint32_t i = 0; i < 3; i++) {
        store(rdram, c.slot, i == 0 ? ps::x : i == 1 ? ps::y : ps::z, static_cast<int16_t>(coordinate(rdram, ch, i)));
    }
    const float s = load(rdram, ch, cr::speed);
    const uint32_t m = motion_of(s, load(rdram, ch, cr::speed_target));

    if (((m ^ m0) & 0x7F) != 0) {
        // The start clip needs bit 2 to be newly set: 0 to 2 and 1 to 2 use it, while 2 to 1 or 0
        // to 1 take a random id.
        const uint16_t clip = (((m ^ m0) & 2) && (m & 2))
                                  ? ms::motion_start_clip
                                  : static_cast<uint16_t>(fn::sound_random_id(rdram, ctx, uint32_t{ms::first_clip}, 4u));
        // A clip is dropped, not queued, while another effect of this character is active.
        if (fn::sound_character_effect_active(rdram, ctx, into(ch)) == 0) {
            fn::sound_play_character_voice(rdram, ctx, uint32_t{clip}, into(ch), 28000u, 300u, 1800u);
        }
    }

    const uint16_t id = read_u16(rdram, c.id);
    uint16_t next = 0;
    int32_t next_volume = 0;
    if (m != 0 && id == ms::idle) {
        next = ms::moving;
        next_volume = ms::loud_volume;
    } else if (m == 0 && id == ms::layer) {
        ctx->r2 = 1;
        return;
    } else if (m == 0 && id == ms::moving) {
        next = ms::idle;
        next_volume = ms::idle_volume;
    }
    if (next != 0) {
        // The new slot already carries the current motion, so its first update does not take it
        // for another change and play a second clip.
        play(rdram, ctx, next, ch, next_volume, m | ms::state(0, 0, 255, 300));
        ctx->r2 = 1;
        return;
    }

    uint32_t volume = read_u32(rdram, c.volume);
    if (id != ms::idle) {
        if (timer == 0) {
            // The level is a fraction of 256, so 128 halves the volume.
            volume = (volume * U32(level)) >> 8;
            if (fade_in) {
                level += 8;
                // The layer starts at 8, so its 31st step reaches 256. That would spill out of the
                // eight-bit field into the timer, hence 255. The mask then leaves a hold of either
                // 300 or 812 ticks.
                if (level >= 256) {
                    level = 255;
                    timer = 300 + static_cast<int32_t>(draw_u32(rdram, ctx) & 0x200);
                    fade_in = 0;
                }
            } else {
                level -= 8;
                // From 255 the fade takes 32 steps, 7 going to -1 on the last, and then the slot
                // ends.
                if (level <= 0) {
                    write_u32(rdram, c.volume, volume);
                    ctx->r2 = 1;
                    return;
                }
            }
        } else {
            timer -= read_s32(rdram, frame_ticks);
            if (timer <= 0) {
                // The packed timer field has no sign, so an overshoot is held at zero. For the
                // layer, zero starts the fade out; the moving loop starts a layer and waits 900 or
                // 1412 ticks before the next.
                timer = 0;
                if (id == ms::moving) {
                    play(rdram, ctx, ms::layer, ch, ms::loud_volume, m | ms::state(0, 1, 8, 0));
                    timer = 900 + static_cast<int32_t>(draw_u32(rdram, ctx) & 0x200);
                }
            }
        }
        const float pitch = std::fabs(s) * load(rdram, ch, cr::pitch) * 0.5f;
        write_u32(rdram, c.pitch, U32(trunc_w_s(pitch)));
    }
    write_u32(rdram, c.volume, volume);
    // Stored only on the paths that keep the slot, after the level and timer have taken their new
    // values.
    store(rdram, c.slot, ps::data2, ms::state(m, fade_in, U32(level), U32(timer)));

    const uint32_t flags = load(rdram, c.slot, ps::flags);
    if (volume == 0 || (flags & slot_finished)) {
        // The handle is cleared along with the stop, so a later pass through here does not stop
        // the same handle twice.
        const uint16_t handle = load(rdram, c.slot, ps::handle);
        if (handle != 0) fn::sound_stop(rdram, ctx, uint32_t{handle});
        store(rdram, c.slot, ps::handle, uint16_t{0});
        write_u16(rdram, c.id, 0);
        store(rdram, c.slot, ps::flags, flags & ~slot_finished);
        write_u32(rdram, c.volume, 0);
    }
    ctx->r2 = 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_motion_sound_start, 0x151BB044, 156),
    GAME_FUNC(char_motion_sound_update, 0x151BB0E0, 1340),
};
} // namespace

extern const FunctionTable char_motion_sound_functions = functions;

} // namespace game
