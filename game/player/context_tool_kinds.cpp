// The context kinds drawn with B, used with Z and put away with B again:
// the tools with an animation row, the sidearms, the melee weapons and the
// swing-and-release mode.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "game/camera/camera_record.h"
#include "game/characters/character_frame.h"
#include "game/player/context_actions.h"
#include "game/player/frame_pass.h"
#include "game/player/player_control.h"
#include "game/player/player_moves.h"
#include "game/audio/character_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/camera/camera.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/character_services.h"
#include "game/characters/character_sounds.h"
#include "../characters/motion_calls.h"
#include "context_kinds.h"

namespace game::context {

namespace {

namespace cr = character_record;
namespace ps = player_state;
namespace cd = context_data;

constexpr uint16_t lockout = 90;  // +0x72 after a tool's draw or put-away

bool off_floor(const ContextCall& c) { return trunc_w_s(load(c.rdram, c.r, cr::floor_dist)) != 0; }
uint16_t lock_out(const ContextCall& c) { return load(c.rdram, c.p, ps::context_cooldown); }
void set_lock_out(const ContextCall& c, uint16_t v) { store(c.rdram, c.p, ps::context_cooldown, v); }

void drop(const ContextCall& c, std::initializer_list<uint32_t> sets) {
    for (const uint32_t set : sets) c.detach(set);
    c.set_phase(0);
}

struct ToolRow {
    uint16_t draw, hold, use, put_away;
};

ToolRow tool_row(const ContextCall& c) {
    const uint32_t index = c.kind == 2 ? 0 : c.kind == 19 ? 1 : c.kind == 10 ? 2 : 3;
    const vaddr row = cd::tool_rows + 8 * index;
    return {read_u16(c.rdram, row), read_u16(c.rdram, row + 2), read_u16(c.rdram, row + 4), read_u16(c.rdram, row + 6)};
}

// The sets a tool keeps attached; kind 52's set is only ever detached.
void tool_sets(const ContextCall& c, bool attach) {
    const auto each = [&](std::initializer_list<uint32_t> sets) {
        for (const uint32_t set : sets) attach ? c.attach(set) : c.detach(set);
    };
    if (c.kind == 2 || c.kind == 19) each({8});
    else if (c.kind == 10) each({40, 41});
    else if (!attach) each({61});
}

// The camera's aim look state refuses a draw while the view turns into or
// out of aiming; a character without a camera is not refused.
bool camera_turning(const ContextCall& c) {
    const vaddr camera = load(c.rdram, c.r, cr::camera);
    if (camera == 0) return false;
    const int16_t look = load(c.rdram, camera, camera_record::aim_look_state);
    return look == 1 || look == 3;
}

// Kinds 2, 10, 19 and 52.
KindEnd tool(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    const ToolRow row = tool_row(c);
    c.handled = true;
    if (c.hit) {
        if (c.kind == 10) drop(c, {40, 41});
        if (c.kind == 52) drop(c, {61});
    }
    if (c.active_kind() == c.kind) store(rdram, c.r, cr::speed, 0.0f);
    if (c.in_water() && (c.active_kind() == c.kind || c.phase() != 0)) {
        c.set_active_kind(0);
        c.lock(0);
        if (c.kind == 10) drop(c, {40, 41});
    } else if (c.b_standing() || c.forced) {
        if (c.active_kind() != 0 || c.forced) {
            if (lock_out(c) == 0 || c.forced) {
                c.locks(lock_held, lock_held, lock_held);
                c.anim = row.put_away;
                c.set_phase(3);
                set_lock_out(c, lockout);
                c.active = true;
            }
        } else if (lock_out(c) == 0 && !camera_turning(c)) {
            store(rdram, c.p, ps::row_use_count, 0);
            c.set_phase(1);
            c.anim = row.draw;
            c.lock(lock_held);
            set_lock_out(c, lockout);
        }
        c.pressed &= ~button_b;
    }
    if (c.active_kind() != 0 && c.z() && c.anim == 0 && c.playing() == row.hold) {
        store(rdram, c.p, ps::row_use_count, load(rdram, c.p, ps::row_use_count) + 1);
        c.anim = row.use;
    }
    const uint16_t playing = c.playing();
    if (playing == row.hold || playing == row.draw || playing == row.use || c.anim != 0) {
        if (c.anim == row.put_away) {
            c.set_active_kind(0);
        } else {
            c.set_active_kind(c.kind);
            const vaddr pad = read_u32(rdram, frame_pass_data::current_pad);
            write_u16(rdram, pad, read_u16(rdram, pad) & ~button_z);
            c.active = true;
        }
    } else {
        c.set_active_kind(0);
    }
    if (read_u8(rdram, cd::room_start_frames) != 0) {
        if (c.phase() == 1 || c.phase() == 2) {
            c.anim = row.hold;
            store(rdram, c.r, cr::landing_stance, lock_held);
            c.set_active_kind(c.kind);
            c.set_phase(2);
            tool_sets(c, true);
        } else {
            c.set_phase(0);
            c.set_active_kind(0);
            tool_sets(c, false);
        }
    }
    return KindEnd::exit;
}

// Kinds 20 and 63: drawn and put away on B, shot with Z through the fire
// pass while aiming, or as a plain shot animation.
KindEnd sidearm(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    struct Sidearm {
        uint16_t draw, put_away;
        uint32_t set;
        uint16_t aimed_shot, shot_standing, shot_moving;
    };
    const Sidearm s = c.kind == 20 ? Sidearm{258, 259, 40, 299, 247, 195} : Sidearm{714, 715, 47, 718, 716, 717};
    c.anim = keep_anim;
    if (c.expired && c.active_kind() != 0) c.attach(s.set);
    if (c.b_standing()) {
        if (c.active_kind() != 0) {
            c.locks(lock_held, lock_held, lock_held);
            c.set_phase(3);
            c.anim = s.put_away;
            c.set_active_kind(0);
        } else {
            c.locks(16, 16, 16);
            c.set_phase(1);
            c.anim = s.draw;
            c.set_active_kind(c.kind);
        }
        c.speed = 2.0f;
        return KindEnd::exit;
    }
    if (c.forced && c.carried()) {
        drop(c, {s.set});
        return KindEnd::exit;
    }
    if (c.active_kind() != c.kind) return KindEnd::exit;
    store(rdram, c.r, cr::hover_mark, 75);
    if (c.hit) {
        c.keep_on_hit = false;
        return KindEnd::exit;
    }
    if (c.aiming()) {
        c.set_weapon_hold(10);
        store(rdram, c.r, cr::landing_marker, 0);
        if (c.z() && lock_out(c) == 0) {
            store(rdram, c.r, cr::landing_stance, 15);
            c.post_weapon_flags(3);  // aim ray and fire
            c.start = 6.0f;
            c.anim = s.aimed_shot;
            set_lock_out(c, 40);
        }
    } else if (c.z() && c.standing() && load(rdram, c.r, cr::landing_marker) == 0 && lock_out(c) == 0) {
        set_lock_out(c, 40);
        c.anim = load(rdram, c.r, cr::speed) > 2.0f ? s.shot_moving : s.shot_standing;
        c.locks(15, 15, 15);
    }
    return KindEnd::exit;
}

// Kinds 12 and 22: a melee weapon on set 36. Kind 12 drops it whenever the
// player leaves the floor.
KindEnd melee_weapon(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    constexpr uint16_t draw = 118, put_away = 120;
    constexpr uint32_t set = 36;
    c.anim = keep_anim;
    const auto step = [&] {
        if (c.kind == 12 && c.forced) {
            if (c.active_kind() != 12) return;
            bool keep = true;
            if (!off_floor(c)) {
                c.anim = c.try_start(put_away, 1, 0, button_b);
                keep = c.anim == keep_anim;
            }
            if (keep) {
                drop(c, {set});
                c.lock(0);
            }
            return;
        }
        if (c.active_kind() != c.kind) {
            c.anim = c.try_start(draw, 1, c.kind);
            return;
        }
        c.set_weapon_hold(10);
        if (c.kind == 22 && c.forced) {
            if (c.carried() || off_floor(c)) drop(c, {set});
            return;
        }
        if (c.hit) {
            if (c.kind == 22 || (c.on_floor() && load(rdram, c.r, cr::life) != 0)) c.keep_on_hit = false;
            else drop(c, {set});
            return;
        }
        // Both kinds' forced ends are handled above.
        if (c.b()) {
            c.anim = c.try_start(put_away, 1, 0, button_b);
            return;
        }
        const vaddr camera = load(rdram, c.r, cr::camera);
        if (c.z() && c.playing() != draw && c.cooldown() == 0) {
            const bool multiplayer = read_u8(rdram, character_frame::multiplayer_active) != 0;
            const bool room43 = read_s32(rdram, control_data::current_room) == 43;
            if (load(rdram, c.p, ps::alt_anim_set) != 0) c.anim = 711;
            else c.anim = (c.kind == 12 || room43 || !multiplayer) ? 519 : 119;
            c.blend = 0.0f;
            c.lock(lock_held);
            if (c.aiming() && camera != 0) fn::camera_recoil_start(rdram, c.ctx, into(camera), 0u);
            c.set_cooldown(120);
        } else if (c.aiming() && camera != 0 && load(rdram, c.r, cr::type) == 128 &&
                   U32(fn::sound_character_effect_active(rdram, c.ctx, into(c.r))) == 0 &&
                   (c.random() & 0x7F) == 0) {
            const uint32_t sound = U32(fn::sound_random_id(rdram, c.ctx, 1384u, 4u));
            fn::char_effect_sound(rdram, c.ctx, sound, into(c.r));
        }
    };
    step();
    if (c.kind == 12 && (c.active_kind() == 12 || c.phase() != 0)) {
        store(rdram, c.r, cr::speed, 0.0f);
        if (off_floor(c)) {
            drop(c, {set});
            c.set_active_kind(0);
        }
    }
    return KindEnd::exit;
}

// Kinds 25, 64, 33 and 34: drawn on B, swung in combos with Z while held.
KindEnd combo_weapon(ContextCall& c) {
    struct Combo {
        uint16_t draw, put_away, first, second, third;
        uint32_t set;  // 0: dropped by nothing here
        vaddr draw_speed, swing_speed, away_speed;  // 0: speed 1.0
        bool standing_only;
    };
    const Combo w = c.kind == 25   ? Combo{270, 272, 275, 275, 281, 0, 0, 0, 0, false}
                    : c.kind == 64 ? Combo{706, 707, 275, 275, 281, 0, 0, 0, 0, false}
                    : c.kind == 33 ? Combo{288, 289, 297, 298, 296, 88, cd::kind33_draw_speed, cd::kind33_swing_speed,
                                           cd::kind33_away_speed, true}
                                   : Combo{349, 350, 351, 351, 351, 86, cd::kind34_speed, cd::kind34_swing_speed,
                                           cd::kind34_speed, false};
    const auto speed_of = [&](vaddr at) { return at != 0 ? c.rodata(at) : 1.0f; };
    if (c.kind == 34) c.speed = speed_of(w.draw_speed);
    if (w.set != 0 && c.forced && c.carried()) drop(c, {w.set});
    if (c.hit) c.keep_on_hit = false;
    if (w.standing_only && !c.standing()) return KindEnd::exit;
    if (c.active_kind() != c.kind || (c.kind == 34 && !c.standing())) {
        c.anim = c.try_start(w.draw, 1, c.kind);
        c.speed = speed_of(w.draw_speed);
    } else if (c.phase() == 2) {
        if (c.z()) {
            c.anim = static_cast<uint16_t>(fn::context_combo_pick(c.rdram, c.ctx, into(c.r), uint32_t{w.first},
                                                                  uint32_t{w.second}, uint32_t{w.third}));
            c.speed = speed_of(w.swing_speed);
            store(c.rdram, c.r, cr::landing_marker, lock_held);
        } else {
            c.anim = c.try_start(w.put_away, 1, 0);
            c.speed = speed_of(w.away_speed);
        }
    }
    return KindEnd::exit;
}

// Kind 60: riding, the swing rate follows the player's turning; B lets go
// and sends the ridden character off at the rate's speed.
KindEnd swing_and_release(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    constexpr uint16_t swing_first = 634, swing_last = 637;
    c.anim = keep_anim;
    store(rdram, c.r, cr::reaction_set, 47);
    const uint16_t yaw = load(rdram, c.r, cr::yaw);
    const uint32_t camera_yaw = read_u32(rdram, frame_pass_data::camera_yaw16);
    const uint16_t d0 = static_cast<uint16_t>(camera_yaw - yaw);
    if (load(rdram, c.r, cr::link) != 0) {
        c.lock(lock_held);
        int32_t rate = load(rdram, c.p, ps::swing_rate);
        rate = std::abs(rate) <= 20 ? 0 : rate > 0 ? rate - 20 : rate + 20;
        if (load(rdram, c.r, cr::speed_target) > 10.0f) {
            const int16_t d = static_cast<int16_t>(load(rdram, c.p, ps::action_heading) - load(rdram, c.p, ps::special_counter));
            if (d >= 257 && d < 8192) rate += 40;
            else if (d >= -8191 && d < -256) rate -= 40;
            rate = std::clamp(rate, -4096, 4096);
        }
        store(rdram, c.p, ps::swing_rate, rate);
        const uint16_t turned = static_cast<uint16_t>(yaw + rate * motion::frame_step(rdram) / 100);
        store(rdram, c.r, cr::yaw, turned);
        store(rdram, c.r, cr::heading, turned);
        const int32_t speed = std::abs(rate);
        if (speed > 512) {
            const uint16_t d1 = static_cast<uint16_t>(camera_yaw - turned);
            if (((d0 < 0x1000 || d0 > 0xF000) && d1 >= 0x1000 && d1 < 0x7000 && rate < 0) ||
                (d0 > 0x7000 && d1 <= 0x7000 && rate > 0)) {
                write_u32(rdram, character_frame::current_command_word, 0xFF0105B6);
                fn::char_voice_cue_300_1800(rdram, c.ctx, 0);
            }
        }
        store(rdram, c.p, ps::special_counter, load(rdram, c.p, ps::action_heading));
        c.anim = speed > 2000 ? 638 : speed > 200 ? 646 : 648;
        c.blend = read_u8(rdram, player_control_data::water_entry_below) != 0 ? 0.0f : 16.0f;
        if (c.b()) {
            const vaddr ridden = U32(fn::char_lookup(rdram, c.ctx, 6u));
            if (in_ram(ridden, cr::size)) {
                const float launch = speed > 2000 ? static_cast<float>(speed + 1000) / 36.0f
                                                  : static_cast<float>(speed + 2000) / 80.0f;
                store(rdram, ridden, cr::speed, launch);
                store(rdram, ridden, cr::action_hold, 0);
                store(rdram, ridden, cr::link_back, 0);
                store(rdram, ridden, cr::move_script, 0);
                store(rdram, ridden, cr::default_key, 2);
                store(rdram, c.r, cr::link, 0);
                store(rdram, c.r, cr::landing_stance, 0);
                store(rdram, c.r, cr::landing_marker, 10);
            }
        }
        return KindEnd::exit;
    }
    const uint16_t playing = c.playing();
    if (!c.b_standing() || load(rdram, c.r, cr::jump_lock) != 0 || playing == swing_last) return KindEnd::exit;
    if (load(rdram, c.r, cr::landing_marker) != 0 && playing >= swing_first && playing <= swing_last) {
        if (load(rdram, c.r, cr::anim_restart) != 0 || load(rdram, c.r, cr::catch_timer) != 0) c.anim = playing + 1;
    } else {
        c.anim = swing_first;
    }
    if (c.anim != keep_anim) {
        store(rdram, c.r, cr::catch_timer, 0);
        c.lock(lock_held);
    }
    return KindEnd::exit;
}

} // namespace

KindHandler tool_kind_handler(uint8_t kind) {
    switch (kind) {
    case 2:
    case 10:
    case 19:
    case 52: return tool;
    case 12:
    case 22: return melee_weapon;
    case 20:
    case 63: return sidearm;
    case 25:
    case 64:
    case 33:
    case 34: return combo_weapon;
    case 60: return swing_and_release;
    default: return nullptr;
    }
}

} // namespace game::context
