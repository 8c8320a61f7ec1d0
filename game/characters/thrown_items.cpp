// Thrown items: they fall, bounce, roll and rattle, fade out at the end of
// their life or after many rests, and end by kind: near the camera, on
// first contact, stuck into a character or the ground, or on a hit.
#include <cmath>

#include "game/characters/character_frame.h"
#include "game/characters/character_kinds.h"
#include "game/characters/motion.h"
#include "game/player/player_moves.h"
#include "game/kit.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/character_sounds.h"
#include "game/audio/positioned_sounds.h"
#include "game/camera/camera.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/attacks.h"
#include "game/characters/character_life.h"
#include "game/chardraw/attachments.h"
#include "game/debris_effects/puff_bursts.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/angles.h"
#include "motion_calls.h"

namespace game {

namespace cr = character_record;
namespace cf = character_frame;
using namespace kinds_data;

namespace {

enum ItemKind : uint16_t { tumbler = 31, burster = 53, dart = 66, spinner = 78, spent_on_hit = 136 };
inline constexpr uint32_t sound_pending = 1, sound_silenced = 2;
inline constexpr uint32_t kill_surface = 14;
inline constexpr uint32_t moved_by_probe = 1, at_rest = 2;
inline constexpr uint32_t stick_cue = 0xFF0100B0;

void effect_sound(uint8_t* rdram, recomp_context* ctx, uint32_t id, vaddr c) {
    fn::sound_play_character_effect(rdram, ctx, id, into(c), 32000u, 500u, 2500u);
}

void remove(uint8_t* rdram, recomp_context* ctx, vaddr c) { fn::char_remove(rdram, ctx, into(c), 1u); }

// The nose-first pitch of a flight path.
float flight_pitch(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr factor) {
    return -fn::atan2f_positive(rdram, ctx, load(rdram, c, cr::speed_y), load(rdram, c, cr::speed)) *
           read_f32(rdram, factor);
}

void add_pitch(uint8_t* rdram, vaddr c, float by) { store(rdram, c, cr::pitch, load(rdram, c, cr::pitch) + by); }

// Before moving, by kind; true when the item is gone.
bool before_move(uint8_t* rdram, recomp_context* ctx, vaddr c, uint16_t kind, float& rest) {
    const float ticks = static_cast<float>(read_u32(rdram, cf::frame_ticks));
    switch (kind) {
    case tumbler:
        add_pitch(rdram, c, load(rdram, c, cr::speed) * ticks);
        if (load(rdram, c, cr::held) == sound_pending) {
            effect_sound(rdram, ctx, 0x230, c);
            store(rdram, c, cr::held, 0);
        }
        return false;
    case dart: {
        rest = 25.0f;
        if (load(rdram, c, cr::gravity) != 0.0f && (load(rdram, c, cr::speed_y) > 0.0f || load(rdram, c, cr::floor_dist) > 25.0f))
            store(rdram, c, cr::pitch, flight_pitch(rdram, ctx, c, thrown_pitch_66));
        StackFrame frame(rdram, ctx, 0x20);
        const vaddr struck = frame.at(0x18);
        write_u32(rdram, struck, 0);
        const uint32_t hit = U32(fn::char_strike_type(rdram, ctx, ptr(c), 40.0f, 10.0f, into(struck), 15u, 83u));
        if (hit == 0) return false;
        fn::char_attach_77_at_joint(rdram, ctx, ptr(c), into(read_u32(rdram, struck)), hit - 1);
        remove(rdram, ctx, c);
        return true;
    }
    case spinner:
        rest = 25.0f;
        if (load(rdram, c, cr::floor_dist) > 25.0f) add_pitch(rdram, c, 3.0f * ticks);
        return false;
    case burster: add_pitch(rdram, c, 16.0f * ticks); return false;
    case spent_on_hit:
        store(rdram, c, cr::pitch, flight_pitch(rdram, ctx, c, thrown_pitch_136));
        store(rdram, c, cr::attack_no, 16);
        if (fn::char_attack_reach(rdram, ctx, into(c), read_u8(rdram, character_data::current_slot)) == 0)
            return false;
        remove(rdram, ctx, c);
        return true;
    default: return false;
    }
}

// Coming to rest; true when the item is gone.
bool at_rest_height(uint8_t* rdram, recomp_context* ctx, vaddr c, uint16_t kind) {
    store(rdram, c, cr::player_ground_frames, load(rdram, c, cr::player_ground_frames) + 1);
    if ((load(rdram, c, cr::floor_word) & 0x1F) == kill_surface) {
        fn::player_ground_sprites(rdram, ctx, ptr(c + cr::pos), 255u, 0u);
        remove(rdram, ctx, c);
        return true;
    }
    if (kind == dart) {
        // The cue sounds while the dart still has the gravity this update left
        // it (a water entry has just taken it away; a stuck dart has none).
        write_u32(rdram, cf::current_command_word, stick_cue);
        if (load(rdram, c, cr::gravity) != 0.0f) fn::char_voice_cue_300_1800(rdram, ctx, 0);
        store(rdram, c, cr::gravity, 0.0f);
        store(rdram, c, cr::speed_y, 0.0f);
        store(rdram, c, cr::speed, 0.0f);
        const float y0 = load(rdram, c, cr::prev_pos[1]), y = load(rdram, c, cr::pos[1]);
        const float top = load(rdram, c, cr::floor_y) + 25.0f;
        const float f = y == y0 ? 0.0f : (top - y0) / (y - y0);
        store(rdram, c, cr::pos[1], top);
        for (const uint32_t axis : {0u, 2u}) {
            const float start = load(rdram, c, cr::prev_pos[axis]);
            store(rdram, c, cr::pos[axis], start + (load(rdram, c, cr::pos[axis]) - start) * f);
        }
        return false;
    }
    if (load(rdram, c, cr::pos[1]) < load(rdram, c, cr::water_y)) {
        store(rdram, c, cr::gravity, 0.0f);
        store(rdram, c, cr::speed_y, 0.0f);
        store(rdram, c, cr::speed, 0.0f);
    } else if (load(rdram, c, cr::speed_y) > 5.0f && kind == tumbler && load(rdram, c, cr::held) != sound_silenced) {
        effect_sound(rdram, ctx, 0x39E, c);
        store(rdram, c, cr::held, sound_silenced);
    }
    return false;
}

uint32_t item_alpha(uint32_t life, uint32_t rests) {
    if (life < 10) return life * 255 / 10;
    if (rests >= 21) return (7650 - 255 * rests) / 10;
    return 255;
}

} // namespace

void char_update_thrown_item(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint16_t kind = load(rdram, c, cr::spawn_kind);
    float rest = 0.0f;
    if (before_move(rdram, ctx, c, kind, rest)) return;

    fn::char_ground_align(rdram, ctx, into(c));
    store(rdram, c, cr::action_hold, 1);
    fn::char_apply_gravity(rdram, ctx, into(c));
    const Vec3 p0 = motion::position(rdram, c);
    fn::char_ground_probe(rdram, ctx, into(c), load(rdram, c, cr::prev_pos[1]));

    uint32_t events = 0;
    const float water = load(rdram, c, cr::water_y);
    const float y = load(rdram, c, cr::pos[1]);
    if (water != read_f32(rdram, thrown_no_water) && y <= water && water <= load(rdram, c, cr::prev_pos[1])) {
        store(rdram, c, cr::held, sound_silenced);
        store(rdram, c, cr::gravity, 0.0f);
        store(rdram, c, cr::speed_y, -3.0f);
        store(rdram, c, cr::speed, load(rdram, c, cr::speed) * read_f32(rdram, thrown_water_speed));
    } else if (const Vec3 now = motion::position(rdram, c); now.x != p0.x || now.y != p0.y || now.z != p0.z) {
        events |= moved_by_probe;
        if (kind == tumbler && load(rdram, c, cr::held) != sound_silenced) {
            const uint32_t pick = U32(fn::rand_u32(rdram, ctx)) % 5;
            effect_sound(rdram, ctx, 0x3A4 + pick, c);
        }
    }
    fn::char_landing(rdram, ctx, into(c), load(rdram, c, cr::floor_y));

    if (load(rdram, c, cr::floor_dist) <= rest) {
        events |= at_rest;
        if (at_rest_height(rdram, ctx, c, kind)) return;
    }
    store(rdram, c, cr::facing, angle::facing_degrees(load(rdram, c, cr::heading)));

    if (kind == burster && events != 0) {
        fn::sound_play_character_once(rdram, ctx, 0x360u, ptr(c), 20000u, 500u, 2500u);
        if (load(rdram, c, cr::pos[1]) > load(rdram, c, cr::water_y)) {
            Vec3 at = motion::position(rdram, c);
            at.y += 20.0f;
            StackFrame frame(rdram, ctx, 0x20);
            write_vec3(rdram, frame.at(0x10), at);
            fn::player_particle_burst(rdram, ctx, ptr(frame.at(0x10)), 255u, 1u);
        }
        remove(rdram, ctx, c);
        return;
    }
    const uint8_t life = load(rdram, c, cr::landing_stance) - 1;
    store(rdram, c, cr::landing_stance, life);
    const uint8_t rests = load(rdram, c, cr::player_ground_frames);
    if (life == 0 || rests >= 31) {
        remove(rdram, ctx, c);
        return;
    }
    fn::char_attachment_set_opacity(rdram, ctx, ptr(c), kind, item_alpha(life, rests), 0u);

    if (kind == tumbler) {
        const vaddr camera = read_u32(rdram, camera_records);
        const Vec3 eye = read_vec3(rdram, camera + camera_eye);
        const Vec3 at = motion::position(rdram, c);
        const float dx = eye.x - at.x, dy = eye.y - at.y, dz = eye.z - at.z;
        if (dx * dx + dy * dy + dz * dz < 900.0f) {
            fn::camera_shake_start(rdram, ctx, ptr(camera), 8u, 0u);
            fn::sound_play_3d(rdram, ctx, 0x2E1u, 28000u, 0u, 0u, 0u, U32(trunc_w_s(at.x)), U32(trunc_w_s(at.y)),
                              U32(trunc_w_s(at.z)), 500u, 1000u);
            fn::sound_stop_character_effect(rdram, ctx, into(c));
            remove(rdram, ctx, c);
        }
    }
}

void char_attach_77_at_joint(uint8_t* rdram, recomp_context* ctx) {
    fn::char_attach_to_joint(rdram, ctx, ptr(U32(ctx->r4)), into(U32(ctx->r5)), 77u, U32(ctx->r6), 0u, 0u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_attach_77_at_joint, 0x15055260, 0),
    GAME_FUNC(char_update_thrown_item, 0x1505528C, 0),
};
} // namespace
extern const FunctionTable thrown_item_functions{functions};

} // namespace game
