// The weapons that fire through the weapon fire pass: while the player aims,
// holding Z posts the aim ray and releasing it fires; without aiming a press
// of Z plays a plain shot.
#include "game/host_hooks.h"
#include "game/player/context_actions.h"
#include "game/player/player_control.h"
#include "game/audio/character_sounds.h"
#include "context_kinds.h"

namespace game::context {

namespace {

namespace cr = character_record;
namespace ps = player_state;
namespace pcd = player_control_data;

constexpr uint8_t flag_aim_ray = 1, flag_fire = 2, flag_weapon_ray0 = 4, flag_weapon_ray1 = 8;
// The put-away and aim-hold animations kinds 18, 24 and 65 share.
constexpr uint16_t shared_put_away = 198, shared_aim_hold = 266;

bool off_floor(const ContextCall& c) { return trunc_w_s(load(c.rdram, c.r, cr::floor_dist)) != 0; }

// A shot animation starts at once and locks the player until it ends.
void shot(ContextCall& c, uint16_t anim, uint16_t cooldown) {
    c.blend = 0.0f;
    c.anim = anim;
    c.lock(lock_held);
    c.set_cooldown(cooldown);
}

// Aiming: the locks, and the aim ray while Z is or was just held (for some
// kinds only once the cooldown is over). False while the draw still plays.
bool aim_stance(const ContextCall& c, uint16_t draw, bool ray_waits_for_cooldown) {
    c.locks(0, 10, 10);
    if ((!ray_waits_for_cooldown || c.cooldown() == 0) && (c.pad_z() || c.previous_z())) c.post_weapon_flags(flag_aim_ray);
    return c.playing() != draw;
}

struct AimedShot {
    uint16_t hold;
    bool only_from_hold;  // the release fires only while the aim hold plays
    uint16_t shot, cooldown;
};

// Letting go of Z fires through the fire pass once the cooldown is over;
// otherwise the aim hold plays. True when it fired.
bool aimed_release(ContextCall& c, AimedShot a) {
    if (c.z_released() && (!a.only_from_hold || c.playing() == a.hold) && c.cooldown() == 0) {
        c.post_weapon_flags(flag_fire);
        shot(c, a.shot, a.cooldown);
        return true;
    }
    if (c.playing() != a.shot) c.anim = a.hold;
    return false;
}

// Not aiming: Z plays the plain shot, otherwise B may put the weapon away.
void plain_shot_or_put_away(ContextCall& c, uint16_t draw, uint16_t plain_shot, uint16_t cooldown, uint16_t put_away) {
    c.set_weapon_hold(20);
    if (c.z() && c.playing() != draw && c.cooldown() == 0) shot(c, plain_shot, cooldown);
    else c.anim = c.try_start(put_away, 1, 0);
}

// Kinds 24 and 65.
KindEnd launcher(ContextCall& c) {
    const uint16_t draw = c.kind == 24 ? 251 : 712, plain_shot = c.kind == 24 ? 252 : 713;
    if (c.active_kind() != c.kind) {
        c.anim = c.try_start(draw, 1, c.kind);
        return KindEnd::exit;
    }
    if (c.hit) {
        c.keep_on_hit = false;
        return KindEnd::exit;
    }
    if (c.aiming() && c.phase() == 2) {
        if (aim_stance(c, draw, false)) aimed_release(c, {shared_aim_hold, false, 268, 60});
    } else {
        plain_shot_or_put_away(c, draw, plain_shot, 60, shared_put_away);
    }
    return KindEnd::exit;
}

KindEnd weapon_18(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    constexpr uint16_t draw = 196, aimed_shot = 199;
    if (c.in_water() && (c.active_kind() == 18 || c.phase() != 0)) {
        c.set_active_kind(0);
        c.lock(0);
        c.set_phase(0);
        return KindEnd::exit;
    }
    if (c.active_kind() != 18) {
        c.anim = c.try_start(draw, 1, 18);
        if (c.anim == draw) store(rdram, c.r, cr::speed, 0.0f);
        return KindEnd::exit;
    }
    // The player cannot walk while holding it.
    store(rdram, c.r, cr::speed, 0.0f);
    if (c.forced && c.carried()) {
        c.set_phase(0);
        return KindEnd::exit;
    }
    c.set_weapon_hold(20);
    if (c.pad_z() || c.previous_z())
        c.post_weapon_flags(load(rdram, c.p, ps::aim_look) == 2 ? flag_weapon_ray1 : flag_aim_ray);
    if (c.forced) {
        c.lock(lock_held);
        c.anim = shared_put_away;
        if (off_floor(c)) c.set_phase(0);
    } else if (c.z_released() && c.playing() != draw && c.cooldown() == 0) {
        shot(c, aimed_shot, 60);
    } else if (c.pad_z() && c.playing() != draw) {
        c.locks(0, 8, 8);
        if (c.playing() != aimed_shot) c.anim = shared_aim_hold;
    } else {
        c.anim = c.try_start(shared_put_away, 1, 0);
    }
    return KindEnd::exit;
}

KindEnd weapon_36(ContextCall& c) {
    constexpr uint16_t draw = 338, put_away = 341, plain_shot = 340, aimed_shot = 342, aim_hold = 343;
    constexpr uint32_t attach_set = 99;
    if (c.forced) {
        if (c.active_kind() == 36) {
            bool keep = true;
            if (!off_floor(c) && c.phase() == 2) {
                c.anim = c.try_start(put_away, 1, 0, button_b);
                keep = c.anim == keep_anim;
            }
            if (keep) {
                c.detach(attach_set);
                c.set_phase(0);
                c.lock(0);
            }
        }
        return KindEnd::exit;
    }
    if (c.active_kind() != 36) {
        c.anim = c.try_start(draw, 1, 36);
        return KindEnd::exit;
    }
    if (c.hit) {
        c.keep_on_hit = false;
        return KindEnd::exit;
    }
    if (!c.aiming() || c.phase() != 2) {
        plain_shot_or_put_away(c, draw, plain_shot, 120, put_away);
    } else if (aim_stance(c, draw, true) && aimed_release(c, {aim_hold, true, aimed_shot, 120})) {
        // Ground kinds that ring when the shot lands on them.
        const uint32_t ground = load(c.rdram, c.r, cr::floor_word) & 0x1F;
        if (c.has_camera() && (ground == 3 || ground == 5 || ground == 6 || ground == 9))
            fn::sound_play_character_effect_later(c.rdram, c.ctx, 747 + c.random() % 3, into(c.r), 32000u, 100u, 120u, 110u);
    }
    return KindEnd::exit;
}

// Kind 35: six shots, then a reload that only starts on the floor.
KindEnd weapon_35(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    constexpr uint16_t draw = 355, put_away = 356, aim_hold = 357, plain_shot = 358, aimed_shot = 359, reload = 622;
    constexpr uint32_t attach_set = 22;
    if (c.active_kind() != 35) {
        c.anim = c.try_start(draw, 1, 35);
        return KindEnd::exit;
    }
    if (c.forced && c.carried()) {
        c.detach(attach_set);
        c.set_phase(0);
        return KindEnd::exit;
    }
    if (c.hit) {
        c.keep_on_hit = false;
        return KindEnd::exit;
    }
    const auto reloaded = [&] {
        const bool wanted = load(rdram, c.p, ps::shot_count) >= 6 || (c.a() && c.playing() != reload);
        if (!wanted || !c.on_floor()) return false;
        c.lock(lock_held);
        c.set_cooldown(180);
        c.anim = reload;
        store(rdram, c.p, ps::shot_count, 0);
        return true;
    };
    const auto count_shot = [&] { store(rdram, c.p, ps::shot_count, load(rdram, c.p, ps::shot_count) + 1); };
    if (c.aiming() && c.phase() == 2) {
        if (aim_stance(c, draw, true) && !reloaded() && aimed_release(c, {aim_hold, true, aimed_shot, 30})) count_shot();
        return KindEnd::exit;
    }
    c.set_weapon_hold(20);
    if (c.playing() != draw && reloaded()) return KindEnd::exit;
    if (c.z() && c.playing() != draw && c.playing() != plain_shot && c.cooldown() == 0) {
        shot(c, plain_shot, 30);
        count_shot();
    } else {
        c.anim = c.try_start(put_away, 1, 0);
    }
    return KindEnd::exit;
}

// Kind 59: the main gun, aimed with R and fired on releasing Z, or fired
// from the hip on a press of Z.
KindEnd main_gun(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    constexpr uint16_t draw = 549, put_away = 550, aim_idle = 545, aim_walk = 547, aim_run = 795;
    constexpr uint16_t plain_shot = 546, plain_shot_b = 566, aimed_shot = 551, aimed_shot_b = 567;
    constexpr uint32_t attach_set = 137;
    const auto drop = [&] {
        c.detach(attach_set);
        c.set_phase(0);
        c.set_active_kind(0);
    };
    if (read_u8(rdram, context_data::room_start_frames) != 0) {
        if (c.active_kind() == 59) {
            c.attach(attach_set);
            c.set_phase(2);
        } else {
            c.detach(attach_set);
            c.set_phase(0);
        }
    }
    if (c.in_water() && (c.active_kind() == 59 || c.phase() != 0)) {
        drop();
        c.lock(0);
        return KindEnd::exit;
    }
    if (c.active_kind() != 59) {
        c.anim = c.try_start(draw, 1, 59);
        return KindEnd::exit;
    }
    if (c.forced) {
        if (c.carried() || load(rdram, c.r, cr::action_hold) != 0 || load(rdram, c.r, cr::link) != 0) {
            drop();
        } else {
            c.anim = c.try_start(put_away, 1, 0, button_b);
            if (c.anim == keep_anim) {
                drop();
                store(rdram, c.r, cr::landing_stance, 0);
            }
        }
        return KindEnd::exit;
    }
    if (c.hit) {
        c.keep_on_hit = false;
        return KindEnd::exit;
    }
    c.set_weapon_hold(20);
    c.aim_steer(button_z | button_r);
    const uint32_t entry = read_u32(rdram, pcd::pad_held_entry);
    const bool entry_r = entry & button_r, entry_z = entry & button_z;
    if (c.cooldown() == 0 && (entry_z || c.previous_z()))
        c.post_weapon_flags(load(rdram, c.p, ps::aim_look) == 2 ? flag_weapon_ray0 : flag_aim_ray);
    const uint16_t playing = c.playing();
    const bool shooting = playing == plain_shot || playing == plain_shot_b || playing == aimed_shot || playing == aimed_shot_b;
    const bool fire = (entry_r && !entry_z && c.previous_z()) ||
                      (!entry_r && (read_u32(rdram, pcd::pad_pressed_port) & button_z));
    if (fire && !shooting && playing != draw && c.cooldown() == 0) {
        const bool other = (c.random() & 3) == 0;
        if (c.pad_held() & button_r) {
            c.anim = other ? aimed_shot_b : aimed_shot;
            c.post_weapon_flags(flag_fire);
        } else {
            c.anim = other ? plain_shot_b : plain_shot;
        }
        c.blend = 0.0f;
        c.lock(lock_held);
        c.set_cooldown(60);
        return KindEnd::exit;
    }
    if (entry_r && entry_z && playing != draw) {
        c.locks(0, 8, 8);
        if (shooting) return KindEnd::exit;
        if (load(rdram, c.r, cr::speed_target) < 1.0f && load(rdram, c.p, ps::stun_timer) <= 0) {
            c.anim = aim_idle;
        } else if (load(rdram, c.r, cr::speed_target) >= 20.0f) {
            c.anim = aim_run;
            c.speed = load(rdram, c.r, cr::speed) / 22.0f + c.rodata(context_data::kind59_run_base);
        } else {
            c.anim = aim_walk;
        }
        return KindEnd::exit;
    }
    const uint16_t started = c.try_start(put_away, 1, 0);
    // The host may post the laser sight's ray here (R held without Z); s0 is
    // the character for it.
    const gpr saved_s0 = c.ctx->r16;
    c.ctx->r16 = c.r;
    hooks::aim_flag_hook(rdram, c.ctx);
    c.ctx->r16 = saved_s0;
    c.anim = started;
    return KindEnd::exit;
}

} // namespace

KindHandler aim_kind_handler(uint8_t kind) {
    switch (kind) {
    case 18: return weapon_18;
    case 24:
    case 65: return launcher;
    case 35: return weapon_35;
    case 36: return weapon_36;
    case 59: return main_gun;
    default: return nullptr;
    }
}

} // namespace game::context
