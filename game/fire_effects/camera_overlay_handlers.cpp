/*
 * Runs the camera overlay sprites once they exist: update routines move, resize and fade them, and
 * message routines remove them or start a flash or wobble. Each sprite carries a payload with its
 * camera, level range, flags and running values, which the updates read and write back. The
 * level-driven updates ask one shared routine for a clamped level and scale it by the payload's
 * minimum and scale. A flash or wobble message sets a flag and starting values; the matching
 * update then plays the effect and clears the flag when it ends.
 */
#include "game/fire_effects/camera_overlays.h"

#include "game/frame.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/hud/trig.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace cs = camera_overlay_state;
namespace co = camera_overlay_set;

// The sprite's template fields sit 0x10 past their template offsets.
constexpr vaddr x = 0x10, y = 0x14, half_h = 0x1C, texture = 0x20, colour = 0x2B, alpha = 0x2E;
constexpr vaddr offset_s = 0x60, offset_t = 0x64;

// The co::p_ offsets count from here, while x, y, colour and alpha count from the sprite itself.
vaddr payload(vaddr sprite) { return sprite + co::payload; }
vaddr camera_of(uint8_t* rdram, vaddr sprite) { return read_u32(rdram, payload(sprite) + co::p_camera); }
float pf(uint8_t* rdram, vaddr sprite, vaddr o) { return read_f32(rdram, payload(sprite) + o); }
void set_pf(uint8_t* rdram, vaddr sprite, vaddr o, float v) { write_f32(rdram, payload(sprite) + o, v); }
uint8_t flags(uint8_t* rdram, vaddr sprite) { return read_u8(rdram, payload(sprite) + co::p_flags); }
void set_flags(uint8_t* rdram, vaddr sprite, uint8_t v) { write_u8(rdram, payload(sprite) + co::p_flags, v); }
// A colour or alpha float truncated toward zero, its low 8 bits kept.
uint8_t as_byte(float f) { return static_cast<uint8_t>(truncation_to_unsigned(f)); }

float level(uint8_t* rdram, vaddr sprite) {
    const float lo = pf(rdram, sprite, co::p_level_min), hi = pf(rdram, sprite, co::p_level_max);
    float value;
    if (flags(rdram, sprite) & co::from_record) {
        // The record number is a signed byte. 0xFF means -1, for which the builder leaves
        // from_record unset, so it does not reach this branch.
        const int32_t n = static_cast<int8_t>(read_u8(rdram, payload(sprite) + co::p_record));
        const vaddr record = read_u32(rdram, cs::spawn_records) + static_cast<uint32_t>(low32(int64_t{n} * scene_track_state::size));
        const float r = read_f32(rdram, record + 0x28) * read_f32(rdram, cs::record_factor);
        value = lo + (hi - lo) * r;
    } else {
        const vaddr c = camera_of(rdram, sprite);
        value = (read_f32(rdram, c + cs::level_a) + read_f32(rdram, c + cs::level_b)) * 0.5f;
    }
    return value < lo ? lo : hi < value ? hi : value;
}

// The level the updates share, through the routine that gives it.
float shared_level(uint8_t* rdram, recomp_context* ctx, vaddr sprite) {
    return fn::camera_overlay_level(rdram, ctx, ptr(sprite));
}

// The fraction of the gauge and bar travel the level gives.
float travel(uint8_t* rdram, recomp_context* ctx, vaddr sprite) {
    // Gives 75 at the minimum level and 0 once the scaled level reaches 1: with a minimum of -50
    // and a scale of 0.02, level -25 gives (1 - 0.5) * 75 = 37.5.
    return (1.0f - (shared_level(rdram, ctx, sprite) - pf(rdram, sprite, co::p_level_min)) * pf(rdram, sprite, co::p_level_scale)) *
           75.0f;
}

// Takes four floats in a row from the payload. The fourth byte lands on 0x2B + 3 = 0x2E, so the
// sprite's alpha is set too.
void set_colour(uint8_t* rdram, vaddr sprite, vaddr from) {
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, sprite + colour + i, as_byte(pf(rdram, sprite, from + 4 * i)));
}

// The camera a removal message is about: the camera itself for code 33,
// the removed character's camera for code 0; 0 for other codes.
vaddr removal_camera(uint8_t* rdram, vaddr data, uint32_t code) {
    if (code == cs::overlays_off) return read_u32(rdram, data);
    if (code != cs::removed) return 0;
    // A removal naming no character is about no camera.
    const vaddr character = read_u32(rdram, data);
    return character != 0 ? read_u32(rdram, character + cs::character_camera) : 0;
}

} // namespace

RECOMP_FUNC void camera_overlay_level(uint8_t* rdram, recomp_context* ctx) { ctx->f0.fl = level(rdram, U32(ctx->r4)); }

RECOMP_FUNC void camera_overlay_fade_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4), c = camera_of(rdram, s);
    ctx->r2 = reg_of(payload(s));
    const vaddr mode = read_u32(rdram, c + cs::mode_flags);
    float target = 0.0f;
    if (mode != 0 && (read_u16(rdram, mode) & cs::aiming)) {
        // The aiming flag with no player to ask leaves the fade where it is.
        const vaddr state = read_u32(rdram, c + cs::player_state);
        if (state == 0) return;
        // A busy player leaves the target at 0, so the sprite fades out even while aiming.
        if (read_s16(rdram, state + cs::state_busy) == 0) target = pf(rdram, s, co::p_alpha_target);
    }
    const float a = pf(rdram, s, co::p_alpha);
    const float next = a + (target - a) * read_f32(rdram, cs::fade_rate);
    // The payload keeps the fraction. Easing from the sprite's truncated byte would lose it on
    // each call.
    set_pf(rdram, s, co::p_alpha, next);
    write_u8(rdram, s + alpha, as_byte(next));
}

// Puts a dial mark on a circle of radius 55, at its base angle plus a turn that grows with the
// level. An unchanged level leaves the mark where it is.
RECOMP_FUNC void camera_overlay_dial_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const float l = shared_level(rdram, ctx, s);
    ctx->r2 = 1;
    if (l == pf(rdram, s, co::p_last_level)) return;
    set_pf(rdram, s, co::p_last_level, l);
    const float angle = pf(rdram, s, co::p_base_angle) +
                        (l - pf(rdram, s, co::p_level_min)) * pf(rdram, s, co::p_level_scale) * read_f32(rdram, cs::dial_factor);
    ctx->f12.fl = angle;
    ctx->f14.fl = 55.0f;
    fn::polar_to_xz_rad(rdram, ctx, angle, 55.0f, into(s + x), into(s + y));
    // Written again because the call works on the same register context.
    ctx->r2 = 1;
}

// Resizes the bar only when the level changes, but steps a running flash on each call.
RECOMP_FUNC void camera_overlay_meter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const float l = shared_level(rdram, ctx, s);
    if (l != pf(rdram, s, co::p_last_level)) {
        set_pf(rdram, s, co::p_last_level, l);
        const float h = pf(rdram, s, co::p_meter_half);
        // The builder stores h one below the full half height, and the 1 added here restores it at
        // the minimum level. With h = 30 and a scaled level of 0.5, the result is 30 - 15 + 1 =
        // 16.
        write_f32(rdram, s + half_h, h - (l - pf(rdram, s, co::p_level_min)) * pf(rdram, s, co::p_level_scale) * h + 1.0f);
    }
    if (flags(rdram, s) & cs::flashing) {
        const float timer = pf(rdram, s, 0x50) - read_f32(rdram, cs::frame_time);
        set_pf(rdram, s, 0x50, timer);
        if (timer <= 0.0f) {
            // The end of the flash writes the plain base colour, so nothing of the last blend
            // remains.
            set_colour(rdram, s, co::p_base_colour);
            set_flags(rdram, s, static_cast<uint8_t>(flags(rdram, s) & ~cs::flashing));
        } else {
            // The blend shrinks with the time left: base 100, flash 200 and t = 0.25 give 125.
            const float t = timer * read_f32(rdram, cs::flash_factor);
            for (uint32_t i = 0; i < 4; i++) {
                const float base = pf(rdram, s, co::p_base_colour + 4 * i), flash = pf(rdram, s, co::p_flash_colour + 4 * i);
                write_u8(rdram, s + colour + i, as_byte(base + (flash - base) * t));
            }
        }
    }
    ctx->r2 = 1;
}

// Sets a gauge's y from the level, adds a sine swing after a reset message, and eases the gauge
// alpha toward 255.
RECOMP_FUNC void camera_overlay_side_gauge_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const float f = travel(rdram, ctx, s), base = 91.0f + f;
    float at = base;
    if (flags(rdram, s) & cs::wobbling) {
        const float phase = pf(rdram, s, co::p_phase);
        // As base is 91 + f, the factor is 21 at any level; a sine of 1 puts the gauge at 112 + f.
        at = base + (112.0f + f - base) * fn::sinf(rdram, ctx, phase);
        const float next = phase + read_f32(rdram, cs::wobble_rate) * read_f32(rdram, cs::frame_time);
        set_pf(rdram, s, co::p_phase, next);
        // The step that reaches the end drops its own swing, so the gauge lands on its resting
        // place in the same call.
        if (next >= read_f32(rdram, cs::wobble_end)) {
            at = base;
            set_flags(rdram, s, static_cast<uint8_t>(flags(rdram, s) & ~cs::wobbling));
        }
    }
    if (read_u8(rdram, payload(s) + co::p_sub_kind) == 2) at -= 20.0f;
    write_f32(rdram, s + y, at);
    const float ga = pf(rdram, s, co::p_gauge_alpha);
    const uint8_t a = as_byte(ga);
    // Texture 124 takes the complement, so two gauges drawn at one place cross-fade: with 200 on
    // one, the other shows 55.
    write_u8(rdram, s + alpha, read_u8(rdram, s + texture) == 124 ? static_cast<uint8_t>(255 - a) : a);
    set_pf(rdram, s, co::p_gauge_alpha, ga + (255.0f - ga) * read_f32(rdram, cs::gauge_alpha_rate));
    ctx->r2 = 1;
}

// Moves the two rows of edge bars apart evenly: a travel of 0 puts them at 92 and -92, a travel of
// 75 at 167 and -167. Other sub-kinds keep their y.
RECOMP_FUNC void camera_overlay_bar_slide_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const float f = travel(rdram, ctx, s);
    const uint8_t sub = read_u8(rdram, payload(s) + co::p_sub_kind);
    if (sub == 5) write_f32(rdram, s + y, 92.0f + f);
    if (sub == 4) write_f32(rdram, s + y, -92.0f - f);
    ctx->r2 = reg_of(payload(s));
}

// Scrolls a tape's texture with the followed character's aim. With no character or no state it
// answers 0 and leaves the offsets alone.
RECOMP_FUNC void camera_overlay_tape_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const vaddr character = read_u32(rdram, camera_of(rdram, s) + co::followed);
    const vaddr state = character != 0 ? read_u32(rdram, character + cs::character_state) : 0;
    if (state == 0) {
        ctx->r2 = 0;
        return;
    }
    StackFrame frame(rdram, ctx, 8);
    fn::angles_from_vector(rdram, ctx, ptr(state + cs::state_aim), into(frame.at(0)), into(frame.at(4)));
    if (read_u8(rdram, s + texture) == 154) {
        const float v = read_f32(rdram, frame.at(0)) * read_f32(rdram, cs::heading_factor) * 2560.0f;
        // Heading scrolls by minus twice v and pitch by plus twice v: a v of 100 gives -200 here
        // and 200 in the other branch.
        write_f32(rdram, s + offset_s, -v + -v);
    } else {
        const float v = read_f32(rdram, frame.at(4)) * read_f32(rdram, cs::pitch_factor) * 2560.0f;
        write_f32(rdram, s + offset_t, v + v);
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void camera_overlay_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    // The camera and the sub-kind are read before the destroy call, so the dispatch after it does
    // not depend on the payload.
    const vaddr c = camera_of(rdram, s);
    const uint8_t sub = read_u8(rdram, payload(s) + co::p_sub_kind);
    if ((code == cs::overlays_off || code == cs::removed) && removal_camera(rdram, data, code) == c)
        fn::object_destroy(rdram, ctx, into(s));
    // The sub-handler runs even for a sprite just destroyed, as the game's does.
    if (const vaddr handler = read_u32(rdram, cs::sub_handlers + 4u * sub))
        call_address(rdram, ctx, handler, s, data, code);
}

// The data holds a side in its first byte and a camera at offset 4; both must match, so the gauges
// of one side in one view react.
RECOMP_FUNC void camera_overlay_gauge_reset_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4), data = U32(ctx->r5);
    if ((U32(ctx->r6) & 0xFF) != cs::gauge_reset) return;
    if (read_u8(rdram, data) != read_u8(rdram, payload(s) + co::p_side) || read_u32(rdram, data + 4) != camera_of(rdram, s))
        return;
    set_flags(rdram, s, static_cast<uint8_t>(flags(rdram, s) | cs::wobbling));
    set_pf(rdram, s, co::p_phase, 0.0f);
    // At 0 the next update shows texture 124 at full alpha, then fades back to the other texture.
    set_pf(rdram, s, co::p_gauge_alpha, 0.0f);
}

RECOMP_FUNC void camera_overlay_meter_flash_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4), data = U32(ctx->r5);
    if ((U32(ctx->r6) & 0xFF) != cs::meter_flash || read_u32(rdram, data) != camera_of(rdram, s)) return;
    set_flags(rdram, s, static_cast<uint8_t>(flags(rdram, s) | cs::flashing));
    set_pf(rdram, s, 0x50, cs::flash_time);
    // The sprite takes the full flash colour at once; the update blends it back from there.
    set_colour(rdram, s, co::p_flash_colour);
}

// The object keeps its camera at 0x20, where camera_overlay_class90 stored it. Codes other than
// the two removals do nothing.
RECOMP_FUNC void camera_class90_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    if ((code == cs::overlays_off || code == cs::removed) && removal_camera(rdram, data, code) == read_u32(rdram, o + 0x20))
        fn::object_destroy(rdram, ctx, into(o));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_overlay_level, 0x151CC1D4, 188),
    GAME_FUNC(camera_overlay_fade_update, 0x151CB510, 236),
    GAME_FUNC(camera_overlay_dial_update, 0x151CBBE0, 128),
    GAME_FUNC(camera_overlay_meter_update, 0x151CBC60, 1396),
    GAME_FUNC(camera_overlay_side_gauge_update, 0x151CB970, 508),
    GAME_FUNC(camera_overlay_bar_slide_update, 0x151CD224, 156),
    GAME_FUNC(camera_overlay_tape_update, 0x151CC77C, 196),
    GAME_FUNC(camera_overlay_message, 0x151CAACC, 172),
    GAME_FUNC(camera_overlay_gauge_reset_message, 0x151CB918, 88),
    GAME_FUNC(camera_overlay_meter_flash_message, 0x151CC2BC, 616),
    GAME_FUNC(camera_class90_message, 0x151CBB6C, 116),
};
} // namespace

extern const FunctionTable camera_overlay_handler_functions = functions;

} // namespace game
