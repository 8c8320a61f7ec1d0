// Weapon fire cues. The firing routines, rumble and sprites are the effect
// subsystems'; the muzzle offsets and sizes named by address are game data.
#include "game/char_behaviours/weapon_fire.h"

#include "game/char_behaviours/launched_items.h"
#include "game/kit.h"
#include "game/behaviours/block3/gunfire.h"
#include "game/behaviours/block3/joint_guns.h"
#include "game/behaviours/block4/joint_muzzle_guns.h"
#include "game/behaviours/block4/small_queries.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/debris_effects/rumble.h"
#include "game/fire_effects/gun_fire.h"
#include "game/behaviours/block4/attachment_guns.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;
using namespace weapon_fire;

namespace {

constexpr uint32_t gun_4_hidden = 0x10, gun_3_hidden = 0x08;
constexpr uint32_t burst_room = 43;
constexpr vaddr aim_reach = 0x8009A094;          // float, game data
constexpr vaddr muzzle_offset = 0x80099B70, muzzle_vector = 0x80099B7C;
constexpr vaddr muzzle_size_scale = 0x80099EA4, muzzle_size_add = 0x80099EA8;
constexpr float degrees_per_unit = 0.0054931640625f;  // 360 / 65536
constexpr uint32_t aimed_attack_kind = 18;
constexpr uint32_t mp_flag_heavy = 0x10;
enum Shot : uint32_t { single = 5, mp_light = 9, mp_heavy = 10 };

bool weapon_mode_set(uint8_t* rdram, recomp_context* ctx) {
    return fn::player_controller_byte_7d(rdram, ctx) != 0;
}

// A controller rumble for the viewport of c's camera; length drawn first.
void camera_rumble(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t length_add, uint32_t length_mod,
                   uint32_t strength_add, uint32_t strength_mask, bool strength_by_mask) {
    const vaddr camera = load(rdram, c, cr::camera);
    if (camera == 0) return;
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr d = frame.at(0x18);
    write_u64(rdram, d, 0);
    write_u8(rdram, d, 1);
    write_u16(rdram, d + 2, static_cast<uint16_t>(length_add + fn::rand_u32(rdram, ctx) % length_mod));
    const uint32_t r = fn::rand_u32(rdram, ctx);
    write_u8(rdram, d + 4, static_cast<uint8_t>(strength_add + (strength_by_mask ? (r & strength_mask) : r % strength_mask)));
    write_u8(rdram, d + 5, static_cast<uint8_t>(1u << (load(rdram, camera, camera_viewport) & 31)));
    write_u8(rdram, d + 6, 255);
    fn::rumble_start(rdram, ctx, ptr(d), 0u, 255u, 1u);
}

// char_weapon_effects with its four-word block {kind, target, second, source}.
void weapon_effects(uint8_t* rdram, recomp_context* ctx, vaddr target, vaddr second, uint32_t kind, vaddr source,
                    uint32_t mode) {
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr block = frame.at(0x20);
    const uint32_t words[4] = {kind, target, second, source};
    for (int i = 0; i < 4; i++) write_u32(rdram, block + 4 * i, words[i]);
    fn::char_weapon_effects(rdram, ctx, ptr(target), ptr(second), ptr(block), mode, 255u, 1u);
}

} // namespace

RECOMP_FUNC void func_1506FB60(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t v = ((U32(ctx->r4) & 0xFF) - 19) & 0xFF;
    const vaddr c = current(rdram);
    if (weapon_mode_set(rdram, ctx)) fn::func_151C6A28(rdram, ctx, ptr(c), v, 255u, 0u);
    else fn::char_gun_fire(rdram, ctx, ptr(c), v, 0u, nullptr, 0xFFFFFFFFu, 255u, 0u);
}

RECOMP_FUNC void func_150706F8(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    if ((load(rdram, c, chr::hidden_parts) & gun_4_hidden) == 0) fn::char_gun_fire_h(rdram, ctx, ptr(c), 0u, 255u, 1u);
    if ((load(rdram, c, chr::hidden_parts) & gun_3_hidden) == 0) fn::char_gun_fire_h(rdram, ctx, ptr(c), 1u, 255u, 1u);
}

RECOMP_FUNC void func_15070144(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    weapon_effects(rdram, ctx, c, 0, 1, 0, read_u32(rdram, current_room) == burst_room ? 3 : 0);
    fn::rumble_random(rdram, ctx, ptr(c));
}

RECOMP_FUNC void func_150712AC(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    fn::char_gun_fire_i(rdram, ctx, ptr(c), 255u, 1u);
    camera_rumble(rdram, ctx, c, 10, 7, 2, 7, false);
}

RECOMP_FUNC void func_15071360(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    if (weapon_mode_set(rdram, ctx)) {
        fn::char_gun_fire_f(rdram, ctx, ptr(c), 255u, 1);
    } else {
        fn::char_gun_fire_g(rdram, ctx, ptr(c), 255u, 1u);
    }
    camera_rumble(rdram, ctx, c, 15, 5, 3, 3, true);
}

RECOMP_FUNC void aimed_area_attack(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const vaddr p = player_state_of(rdram, c);
    if (p == 0) return;  // a player's cue: nothing for others
    const int16_t pitch_units = static_cast<int16_t>(load(rdram, c, cr::lean) * 200);
    const float pitch = static_cast<float>(pitch_units) * degrees_per_unit;
    store(rdram, p, ps::ammo_count, load(rdram, p, ps::ammo_count) - 1);
    const uint32_t yaw = (load(rdram, c, chr::yaw_base) - load(rdram, p, ps::turn_offset)) & 0xFFFF;
    const Vec3 v = yaw_vector(rdram, ctx, yaw, 2000.0f, pitch);
    const float k = read_f32(rdram, aim_reach);
    const Vec3 pos = read_vec3(rdram, c + cr::pos);
    fn::area_attack_look(rdram, ctx, ptr(c), pos.x, pos.y + static_cast<float>(load(rdram, c, chr::eye_height)), pos.z,
                         pos.x + v.x * k, pos.y + v.y * k, pos.z + v.z * k, slot(rdram), aimed_attack_kind);
}

RECOMP_FUNC void player_weapon_fire_cue(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    vaddr t = c, second = 0;
    uint32_t mode = 1;
    bool aimed = false;
    const uint8_t type = load(rdram, c, cr::type);
    if (type == fire_cue_player_type) {
        const uint32_t s = slot_of_character(c);
        const int8_t partner = s <= 1 ? read_s8(rdram, player_partner_slot + s) : 0;
        if (partner != 0 && static_cast<uint8_t>(partner) < character_data::slot_count) {
            second = character_of_slot(static_cast<uint8_t>(partner));
            aimed = true;
        } else {
            const vaddr tp = player_state_of(rdram, t);
            if (tp == 0) return;
            aimed = load(rdram, tp, ps::first_person) != 0;
        }
    } else if (type == fire_cue_carrier_type) {
        t = U32(fn::char_first_child(rdram, ctx, ptr(c)));
        if (t == 0) return;  // carries nobody
        const vaddr tp = player_state_of(rdram, t);
        if (tp == 0) return;
        mode = 0;
        aimed = load(rdram, tp, ps::first_person) != 0;
    } else {
        return;
    }
    const vaddr own = player_state_of(rdram, c);
    if (multiplayer(rdram) && own == 0) return;
    fn::rumble_random(rdram, ctx, ptr(t));
    if (second != 0) fn::rumble_random(rdram, ctx, ptr(second));
    uint32_t shot = single;
    if (multiplayer(rdram)) {
        shot = mp_light;
        if ((load(rdram, own, ps::flags_128) & mp_flag_heavy) != 0) {
            shot = mp_heavy;
            mode = 2;
            store(rdram, own, ps::mp_shot_count, load(rdram, own, ps::mp_shot_count) - 1);
        }
    }
    set_word(rdram, shot);
    if (aimed) weapon_effects(rdram, ctx, t, second, 3, c, mode);
    else fn::func_1506CE6C(rdram, ctx, 0);
    if (!drawn(rdram, c)) return;
    StackFrame frame(rdram, ctx, 0x20 + glow_locals);
    const vaddr locals = frame.at(0x20);
    const GlowSprite g{4, muzzle_offset, muzzle_vector, {30.0f, read_f32(rdram, muzzle_size_scale)},
                       {40.0f, read_f32(rdram, muzzle_size_add)}, 5, 5, 56, 200, 510.0f, 1296.0f, 1, true};
    glow_sprite(rdram, ctx, c, g, locals);
    fn::bolt_flash_light(rdram, ctx, ptr(locals + glow_world), 255u, 1u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_1506FB60, 0x1506FB60, 0),
    GAME_FUNC(func_150706F8, 0x150706F8, 0),
    GAME_FUNC(func_15070144, 0x15070144, 0),
    GAME_FUNC(func_150712AC, 0x150712AC, 0),
    GAME_FUNC(func_15071360, 0x15071360, 0),
    GAME_FUNC(aimed_area_attack, 0x15072F10, 0),
    GAME_FUNC(player_weapon_fire_cue, 0x15070300, 0),
};
} // namespace

extern const FunctionTable weapon_fire_functions = functions;

} // namespace game
