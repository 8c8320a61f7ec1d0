// The weapon fire pass: once a frame, after the characters and cameras have
// moved, the weapon flags the held kinds posted become the aim ray, the
// weapon rays and the shot of the held kind, with the camera's kick.
#include <cmath>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/player/context_actions.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/block4/joint_muzzle_guns.h"
#include "game/camera/camera.h"
#include "game/characters/attacks.h"
#include "game/characters/turning.h"
#include "game/debris_effects/shot_rays.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "game/char_behaviours/launched_items.h"

namespace game {

namespace {

namespace cr = character_record;
namespace ps = player_state;
namespace cd = context_data;

// The values are single bits tested separately, so one byte can ask for several steps: 3 casts the
// aim ray and then fires.
constexpr uint8_t flag_aim_ray = 1, flag_fire = 2, flag_weapon_ray0 = 4, flag_weapon_ray1 = 8;
// Kept apart from 0, which is a real kick: kind 35 returns 0 and still starts the camera's recoil.
constexpr int no_recoil = -1;
// Bytes of the PlayerState with a second use here: projectiles fly at the
// target point while +0x109 is set; +0xAF asks kind 36's shot for a voice.
constexpr RecordField<uint8_t> aim_at_target{0x109}, shot_voice_request{0xAF};


// Returns 0 unless the whole player state lies in RAM, so callers need only one test before using
// its fields.
vaddr state_of(uint8_t* rdram, vaddr r) {
    const vaddr p = load(rdram, r, cr::player_state);
    return in_ram(p, ps::size) ? p : 0;
}

// Expects p already checked by state_of. The count goes up after the call whatever the launch did,
// as it reports nothing back.
void launch(uint8_t* rdram, recomp_context* ctx, vaddr r, vaddr p, uint32_t kind) {
    fn::player_launch_projectile(rdram, ctx, ptr(r), kind);
    store(rdram, p, ps::shots_fired, load(rdram, p, ps::shots_fired) + 1);
}

// Hands over the aim ray block that player_aim_ray fills, so a ray due in the same pass has to be
// cast before this.
uint32_t resolve(uint8_t* rdram, recomp_context* ctx, vaddr r, vaddr p, uint32_t hit_kind) {
    return U32(fn::func_15081E78(rdram, ctx, ptr(r), ptr(p + ps::aim_ray), hit_kind));
}

// The shot of one held kind; the result is its camera kick, or no_recoil.
int fire_shot(uint8_t* rdram, recomp_context* ctx, vaddr r, vaddr p, uint8_t kind) {
    switch (kind) {
    case 20: launch(rdram, ctx, r, p, 2); return 1;
    case 63: launch(rdram, ctx, r, p, 18); return 1;
    case 24:
    case 65: launch(rdram, ctx, r, p, 6); return 1;
    case 35: resolve(rdram, ctx, r, p, 8); return 0;
    case 36: {
        const uint32_t result = resolve(rdram, ctx, r, p, 7);
        // A result of 2 leaves the request standing for a later shot. Otherwise it is used up
        // here, even when an effect is already active and no voice gets played.
        if (result != 2 && load(rdram, p, shot_voice_request) != 0) {
            store(rdram, p, shot_voice_request, 0);
            if (U32(fn::sound_character_effect_active(rdram, ctx, into(r))) == 0) {
                // Picks one of the ids 1339 to 1341: a random 7 leaves remainder 1 and gives 1340.
                const uint32_t id = 1339 + U32(fn::rand_u32(rdram, ctx)) % 3;
                fn::sound_play_character_effect_later(rdram, ctx, id, into(r), 32000u, 800u, 3000u, 30u);
            }
        }
        return 1;
    }
    case 59: {
        resolve(rdram, ctx, r, p, 16);
        // Four blocks 16 bytes apart in emulated stack memory. The area attack gets all four
        // addresses, and the muzzle effects then take the first two, so the attack must run first.
        StackFrame frame(rdram, ctx, 0x60);
        const vaddr a = frame.at(0x20), b = frame.at(0x30), c = frame.at(0x40), d = frame.at(0x50);
        fn::player_weapon_area_attack(rdram, ctx, ptr(r), into(a), into(b), into(c), into(d));
        fn::player_weapon_muzzle_effects(rdram, ctx, ptr(a), ptr(b), 255u, 1);
        return no_recoil;
    }
    default: return no_recoil;
    }
}

} // namespace

// The pending byte is cleared before the loop, so a request posted by a call inside the pass is
// still set afterwards. Slots with a zero class word, no valid player state or no flags are passed
// over.
void func_150636F0(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, cd::weapon_pass_pending, 0);
    for (uint32_t slot = 0; slot < character_data::searched_slots; slot++) {
        const vaddr r = character_of_slot(slot);
        if (load(rdram, r, cr::class_word) == 0) continue;
        const vaddr p = state_of(rdram, r);
        if (p == 0) continue;
        const uint8_t flags = load(rdram, p, ps::weapon_flags);
        if (flags == 0) continue;
        // The current slot and character are set before any call for this slot and are not
        // restored, so after the pass they name the last character handled.
        write_u8(rdram, character_data::current_slot, static_cast<uint8_t>(slot));
        write_u32(rdram, character_data::current_character, r);
        // The aim ray goes first because kinds 35, 36 and 59 resolve their shots from its block.
        if (flags & flag_aim_ray) fn::player_aim_ray(rdram, ctx, ptr(r), 0.0f);
        if (flags & flag_weapon_ray0) fn::player_weapon_ray(rdram, ctx, ptr(r), 0u);
        if (flags & flag_weapon_ray1) fn::player_weapon_ray(rdram, ctx, ptr(r), 1u);
        if (flags & flag_fire) {
            // The mask drops the top bit of the kind, so 148 (0x94) fires as kind 20.
            const int recoil = fire_shot(rdram, ctx, r, p, load(rdram, p, ps::action_kind) & 0x7F);
            if (const vaddr camera = load(rdram, r, cr::camera); recoil != no_recoil && camera != 0)
                fn::camera_recoil_start(rdram, ctx, into(camera), static_cast<uint32_t>(recoil));
        }
        // Clearing the whole byte after the calls makes each post count for one pass, including
        // bits fire_shot has no case for.
        store(rdram, p, ps::weapon_flags, 0);
    }
}

// Takes the character in r4 and the radius as raw float bits in r5. The target is looked up only
// after the cast has written its block, and is returned in r2, or 0 without a player state.
void player_aim_ray(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const float radius = bits_float(ctx->r5);
    const vaddr p = state_of(rdram, r);
    if (p == 0) {
        ctx->r2 = 0;
        return;
    }
    fn::ray_cast_world_chars(rdram, ctx, ptr(r), load(rdram, p, ps::aim_eye[0]),
                             load(rdram, p, ps::aim_eye[1]), load(rdram, p, ps::aim_eye[2]),
                             load(rdram, p, ps::aim_direction[0]), load(rdram, p, ps::aim_direction[1]),
                             load(rdram, p, ps::aim_direction[2]), into(p + ps::aim_ray), radius, 0u, 0u, 0u,
                             0xFFFFFFFFu, 0u, 0u);
    ctx->r2 = reg_of(fn::player_target_state(rdram, ctx, ptr(r)));
}

// Returns the hit value in r2 even when it is no character. Only a target with its own player
// state is marked as aimed at.
void player_target_state(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const vaddr p = state_of(rdram, r);
    const vaddr target = p != 0 ? load(rdram, p, ps::aim_hit) : 0;
    if (in_ram(target, cr::size)) {
        if (const vaddr tp = state_of(rdram, target)) {
            // Set back to 30 on each call rather than added to, so it cannot build up while the
            // aim stays on the target.
            store(rdram, tp, ps::aimed_at_countdown, 30);
            store(rdram, tp, ps::aimed_by, static_cast<uint8_t>(slot_of_character(r)));
        }
    }
    ctx->r2 = target;
}

// Works out a start point near the eye and a flight angle, then splits the speed into forward and
// vertical parts. Kind 18 keeps the defaults: it starts at the eye itself with speed 300.
void player_launch_projectile(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const uint32_t kind = U32(ctx->r5);
    const vaddr p = state_of(rdram, r);
    if (p == 0) return;
    float side = 0.0f, height = 0.0f, speed = 300.0f;
    if (kind == 2) side = 27.0f;
    if (kind == 3 || kind == 6) {
        height = -11.0f;
        speed = 500.0f;
    }
    const float aim_yaw = load(rdram, p, ps::aim_yaw);
    const float a = aim_yaw * read_f32(rdram, cd::launch_deg_to_rad);
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr start = frame.at(0x20), h = frame.at(0x30), v = frame.at(0x34), w = frame.at(0x38);
    // The side offset runs along (sin a, cos a) in x and z: at angle 0, kind 2 starts 27 further
    // along z with x unchanged.
    const float sx = load(rdram, p, ps::aim_eye[0]) + fn::sinf(rdram, ctx, a) * side;
    const float sy = load(rdram, p, ps::aim_eye[1]) + height;
    const float sz = load(rdram, p, ps::aim_eye[2]) + fn::cosf(rdram, ctx, a) * side;
    write_f32(rdram, start, sx);
    write_f32(rdram, start + 4, sy);
    write_f32(rdram, start + 8, sz);
    float pitch, yaw;
    // Without a target point the shot follows the aim, with the pitch negated and the yaw turned
    // by 90: an aim yaw of 30 flies at 120.
    if (load(rdram, p, aim_at_target) == 0) {
        pitch = -load(rdram, p, ps::aim_pitch);
        yaw = aim_yaw + 90.0f;
    } else {
        // Measured from the shifted start rather than the eye, so a shot that begins off to the
        // side still heads for the target point.
        const float dx = load(rdram, p, ps::projectile_target[0]) - sx, dy = load(rdram, p, ps::projectile_target[1]) - sy,
                    dz = load(rdram, p, ps::projectile_target[2]) - sz;
        pitch = fn::atan2f_positive(rdram, ctx, dy, std::sqrt(dx * dx + dz * dz)) *
                read_f32(rdram, cd::launch_pitch_units);
        yaw = fn::atan2f_positive(rdram, ctx, dx, dz) * read_f32(rdram, cd::launch_yaw_units);
    }
    // The angle is cut towards zero and kept to 16 bits, so -1 is passed on as 0xFFFF.
    const int16_t p16 = static_cast<int16_t>(trunc_w_s(pitch * read_f32(rdram, cd::launch_angle_units)));
    fn::vec_from_yaw16_pitch(rdram, ctx, static_cast<uint32_t>(static_cast<uint16_t>(p16)), speed, 0.0f, into(h), into(v),
                             into(w));
    // The heading goes in as yaw, so only h and the negated v are read back from the split; w is
    // there because the call writes three parts.
    fn::func_1506C460(rdram, ctx, yaw, read_f32(rdram, h), -read_f32(rdram, v), 0.0f, 100u, kind, 0.0f, 0.5f, ptr(start), 1u,
                      1u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(player_aim_ray, 0x15063628, 0),
    GAME_FUNC(player_target_state, 0x150636A4, 0),
    GAME_FUNC(func_150636F0, 0x150636F0, 0),
    GAME_FUNC(player_launch_projectile, 0x15063FA0, 0),
};
} // namespace
// A const at namespace scope is private to its source file by default; extern lets other files
// link to the table.
extern const FunctionTable weapon_fire_pass_functions{functions};

} // namespace game
