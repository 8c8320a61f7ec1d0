// The context kinds that are single actions or simple held modes: the jump,
// short actions on B, the steered hold mode, commanding the carrier, marking
// a kind held, and a few flags.
#include "game/characters/character_frame.h"
#include "../characters/motion_calls.h"
#include "game/player/context_actions.h"
#include "game/player/player_control.h"
#include "game/player/player_moves.h"
#include "game/behaviours/block2/falling_stream.h"
#include "game/behaviours/block2/spray_stream.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/expressions.h"
#include "game/chardraw/attachments.h"
#include "game/hud/angles.h"
#include "context_kinds.h"

namespace game::context {

namespace {

namespace cr = character_record;
namespace ps = player_state;
namespace cd = context_data;
namespace pcd = player_control_data;

float rodata(const ContextCall& c, vaddr at) { return read_f32(c.rdram, at); }

void set_aim_input(const ContextCall& c, int32_t input) {
    write_u16(c.rdram, pcd::aim_turn_input, static_cast<uint16_t>(input));
}

KindEnd jump(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    if (!c.b() || (c.kind == 1 && !c.standing())) return KindEnd::exit;
    const vaddr first_state = load(rdram, character_of_slot(0), cr::player_state);
    if ((in_ram(first_state, ps::size) && load(rdram, first_state, ps::movement_mode) == 1) ||
        load(rdram, c.r, cr::link) >= 100 || load(rdram, c.r, cr::landing_state) != 0)
        return KindEnd::exit;
    store(rdram, c.r, cr::motion_state, 1);
    store(rdram, c.r, cr::landing_state, 2);
    store(rdram, c.r, cr::landing_marker, 120);
    store(rdram, c.r, cr::gravity, 6.0f);
    store(rdram, c.r, cr::fall_start_y, rodata(c, cd::jump_fall_start));
    store(rdram, c.r, cr::speed, load(rdram, c.r, cr::speed) * 0.5f);
    store(rdram, c.r, cr::speed_y, 80.0f);
    store(rdram, c.p, ps::air_mark, 0);
    c.anim = 74;
    c.speed = rodata(c, cd::jump_anim_speed);
    return KindEnd::exit;
}

// Kind 3: a mode entered and left on B in which the stick turns the aim, and
// past its limit the body. A timer running low ends it for good.
KindEnd steered_hold(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    constexpr uint16_t anim_leave = 45, anim_enter = 46, anim_hold = 44, anim_turn = 224;
    c.handled = true;
    if (c.forced || c.hit) {
        if (read_s32(rdram, control_data::current_room) != 10) {
            c.set_active_kind(0);
            store(rdram, c.p, ps::kind3_started, 0);
            store(rdram, c.r, cr::landing_stance, 0);
        }
        if (c.hit) c.keep_on_hit = false;
        return KindEnd::exit;
    }
    if (load(rdram, c.p, ps::wobble_variant) != 0) return KindEnd::exit;
    if (const int16_t timer = load(rdram, c.p, ps::wobble_timer); timer != 0) {
        const int32_t left = timer - read_u8(rdram, character_frame::frame_ticks8);
        store(rdram, c.p, ps::wobble_timer, left);
        if (static_cast<int16_t>(left) < 100) {
            store(rdram, c.p, ps::wobble_anim, 173);
            store(rdram, c.p, ps::wobble_variant, 200);
            fn::char_set_base_expression(rdram, c.ctx, into(c.r), 42u);
            c.speed = rodata(c, cd::kind3_end_speed);
            c.lock(lock_held);
            c.set_active_kind(0);
            c.anim = anim_leave;
            return KindEnd::exit;
        }
    }
    if (c.b_standing()) {
        c.lock(lock_held);
        if (c.active_kind() != 0) {
            c.anim = anim_leave;
            c.speed = rodata(c, cd::kind3_leave_speed);
            c.set_active_kind(0);
        } else {
            c.set_active_kind(3);
            store(rdram, c.p, ps::kind3_started, 0);
            c.anim = anim_enter;
            c.speed = rodata(c, cd::kind3_enter_speed);
        }
        return KindEnd::exit;
    }
    if (c.active_kind() != 3 || load(rdram, c.r, cr::landing_marker) == lock_held) return KindEnd::exit;
    c.anim = anim_hold;
    if (read_u8(rdram, character_frame::multiplayer_active) != 0) store(rdram, c.r, cr::jump_lock, 10);
    const int32_t input = c.stick_x() * 150;
    set_aim_input(c, input);
    const int16_t offset = load(rdram, c.p, ps::aim_turn);
    // +0x84 is the lock-on byte here: a lock-on holds the aim straight ahead.
    if (load(rdram, c.p, ps::scripted_control) != 0) {
        store(rdram, c.p, ps::aim_turn, 0);
    } else if ((input < -8000 && offset < -7000) || (input > 8000 && offset > 7000)) {
        const int32_t step = 7 * motion::frame_step(rdram);
        const uint16_t yaw = static_cast<uint16_t>(load(rdram, c.r, cr::heading) + (input < 0 ? step : -step));
        store(rdram, c.r, cr::yaw, yaw);
        store(rdram, c.r, cr::heading, yaw);
        c.anim = anim_turn;
        c.speed = 3.0f;
    }
    write_f32(rdram, pcd::aim_turn_rate, 10.0f);
    c.blend = 8.0f;
    c.lock(16);
    if (load(rdram, c.p, ps::kind3_started) == 0) {
        store(rdram, c.p, ps::kind3_started, 1);
        fn::stream_create(rdram, c.ctx, ptr(c.r));
    }
    return KindEnd::exit;
}

// Kinds 4 and 66 mark themselves active while B is pressed and leave the
// frame to the rest of the player control.
KindEnd hold_b(ContextCall& c) {
    if (c.kind == 66 && (read_u8(c.rdram, cd::story_flags) & 4)) return KindEnd::return_zero;
    c.set_active_kind(c.b() ? c.kind : 0);
    return KindEnd::return_zero;
}

KindEnd fixed_spot(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    constexpr uint16_t anim_use = 47;
    if (!c.b_standing()) return KindEnd::exit;
    if (c.playing() == anim_use) {
        c.anim = keep_anim;
        return KindEnd::exit;
    }
    store(rdram, c.p, ps::drift_time, 18);
    c.anim = anim_use;
    const bool room49 = read_s32(rdram, control_data::current_room) == 49;
    const vaddr entities = read_u32(rdram, pcd::level_entities);
    if (const vaddr e = entities + (room49 ? 12 : 2) * level_entity::size; in_ram(e, level_entity::size)) {
        store(rdram, c.p, ps::drift_target[0], static_cast<float>(read_s16(rdram, e)));
        store(rdram, c.p, ps::drift_target[1], static_cast<float>(read_s16(rdram, e + 4)));
    }
    fn::func_150DBD70(rdram, c.ctx, room49 ? 5u : 0u);
    store(rdram, c.r, cr::heading, 0xC000);
    c.speed = rodata(c, cd::spot_anim_speed);
    c.blend = 6.0f;
    c.lock(lock_held);
    c.sound = 323;
    return KindEnd::exit;
}

KindEnd single_action(ContextCall& c) {
    const uint16_t action_anim = c.kind == 6 ? 68 : 69;
    if (c.active_kind() != 0) {
        if (c.playing() == action_anim) {
            c.anim = keep_anim;
        } else {
            c.lock(0);
            c.set_active_kind(0);
        }
    } else if (c.b_standing() && load(c.rdram, c.p, ps::context_cooldown) == 0) {
        c.lock(lock_held);
        c.anim = action_anim;
        c.set_active_kind(c.kind);
    }
    return KindEnd::exit;
}

// Kind 8: A and B send the carrying character on its B or A move.
KindEnd command_carrier(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    store(rdram, c.r, cr::jump_lock, 20);
    if (!(c.pressed & (button_a | button_b))) return KindEnd::exit;
    c.anim = keep_anim;
    const uint8_t owner = load(rdram, c.r, cr::owner);
    if (owner == 0 || owner > character_data::slot_count) return KindEnd::exit;
    const vaddr carrier = character_of_slot(owner - 1u);
    const uint16_t playing = load(rdram, carrier, cr::anim_id);
    if (playing != 0 && playing != 12 && playing != 13 && load(rdram, carrier, cr::attack_cooldown) == 0) return KindEnd::exit;
    write_u32(rdram, character_data::current_character, carrier);
    const bool b = c.b();
    if (!b) store(rdram, carrier, cr::anim_id, 0);
    motion::switch_script(rdram, c.ctx, carrier, b ? 14 : 16, 1);
    write_u32(rdram, character_data::current_character, c.r);
    store(rdram, carrier, cr::attack_cooldown, 0);
    return KindEnd::exit;
}

KindEnd turn_to_target(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    constexpr uint16_t anim_turn = 104;
    if (c.playing() == anim_turn) {
        const vaddr anim = load(rdram, c.r, cr::anim_state);
        if (in_ram(anim, 12) && read_f32(rdram, anim + 8) < 68.0f && load(rdram, c.r, cr::target_slot) != 0) {
            const int32_t to_target = static_cast<int32_t>(fn::char_yaw_to_target(rdram, c.ctx, ptr(c.r)));
            set_aim_input(c, load(rdram, c.r, cr::yaw) - to_target - 0x2000);
            write_f32(rdram, pcd::aim_turn_rate, 4.0f);
        }
        c.anim = keep_anim;
    } else if (c.b_standing()) {
        c.speed = rodata(c, cd::turn_anim_speed);
        c.blend = 6.0f;
        c.anim = anim_turn;
        c.lock(lock_held);
    }
    return KindEnd::exit;
}

KindEnd hold_weapon_byte(ContextCall& c) {
    store(c.rdram, c.r, cr::jump_lock, 20);
    c.anim = keep_anim;
    return KindEnd::exit;
}

// Kind 15: an object held in attach set 58, picked up and put down on B.
KindEnd held_object(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    constexpr uint32_t attach_set = 58;
    c.anim = keep_anim;
    const bool active = c.active_kind() == 15;
    if (active && (c.hit || load(rdram, c.r, cr::owner) != 0 || c.forced)) {
        fn::char_detach(rdram, c.ctx, ptr(c.r), attach_set);
        store(rdram, c.p, ps::action_phase, 0);
        c.lock(0);
    } else if (c.b_standing()) {
        c.anim = active ? 182 : 180;
        c.lock(lock_held);
        c.set_active_kind(15);
    }
    if (c.active_kind() == 15) {
        store(rdram, c.r, cr::jump_lock, 10);
        store(rdram, c.r, cr::speed, 0.0f);
    }
    return KindEnd::exit;
}

KindEnd steered_action(ContextCall& c) {
    c.speed = rodata(c, cd::steered_anim_speed);
    if (c.active_kind() != 16) {
        c.anim = c.try_start(190, 1, 16);
        return KindEnd::exit;
    }
    set_aim_input(c, c.stick_x() * 200);
    store(c.rdram, c.r, cr::jump_lock, 10);
    if ((c.held & button_z) && c.playing() != 190) {
        c.anim = 193;
        c.speed = 1.0f;
    } else {
        c.anim = c.try_start(192, 1, 0);
    }
    return KindEnd::exit;
}

KindEnd signal_character(ContextCall& c) {
    if (!c.b()) return KindEnd::exit;
    if (const vaddr other = U32(fn::char_lookup(c.rdram, c.ctx, 7u)); in_ram(other, cr::size))
        store(c.rdram, other, cr::held, 1);
    return KindEnd::exit;
}

// Kind 23: use the level entity the trigger named, from in front of it.
KindEnd use_entity(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    c.anim = keep_anim;
    if (!c.b_standing()) return KindEnd::exit;
    const uint8_t index = load(rdram, c.p, ps::trigger_entity);
    const vaddr e = read_u32(rdram, pcd::level_entities) + index * level_entity::size;
    if (!in_ram(e, level_entity::size)) return KindEnd::exit;
    const float angle = read_f32(rdram, e + 0x10);
    if (index != 0 && read_u32(rdram, e + 0x18) != 0) {
        const float d = fn::angle_delta_deg(rdram, c.ctx, angle, load(rdram, c.r, cr::facing));
        if (d < -90.0f || d > 90.0f) return KindEnd::exit;
    }
    c.lock(lock_held);
    c.set_active_kind(23);
    c.anim = 142;
    store(rdram, c.r, cr::heading,
          static_cast<uint16_t>(float_to_unsigned(angle * rodata(c, cd::entity_angle_units)) - 0x4000));
    return KindEnd::exit;
}

KindEnd mark_held(ContextCall& c) {
    c.set_active_kind(c.kind);
    store(c.rdram, c.r, cr::jump_lock, 20);
    return KindEnd::exit;
}

KindEnd enter_swing_mode(ContextCall& c) {
    if (c.active_kind() != 39) {
        c.set_active_kind(39);
        store(c.rdram, c.r, cr::variant_sel, 6);
        store(c.rdram, c.p, ps::slide_state, 1);
    }
    return KindEnd::exit;
}

KindEnd mark_held_on_b(ContextCall& c) {
    if (c.forced) c.set_active_kind(0);
    else if (c.b_standing() && c.active_kind() != 40) c.set_active_kind(40);
    return KindEnd::exit;
}

KindEnd attachment_action(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    if (!c.b_standing()) return KindEnd::exit;
    const vaddr a = U32(fn::char_find_attachment(rdram, c.ctx, ptr(c.r), 60u, 0u));
    if (in_ram(a, 0x3C) && read_s32(rdram, a + 0x38) < 300) {
        c.anim = 576;
        c.lock(lock_held);
        store(rdram, c.r, cr::jump_lock, lock_held);
    }
    return KindEnd::exit;
}

KindEnd timed_movement(ContextCall& c) {
    uint8_t* rdram = c.rdram;
    if (load(rdram, c.r, cr::team) != 0) return KindEnd::exit;
    if (load(rdram, c.r, cr::landing_stance) == 0) store(rdram, c.r, cr::landing_stance, 1);
    const uint32_t ticks = read_u32(rdram, character_frame::frame_ticks);
    const uint16_t timer = load(rdram, c.p, ps::ride_timer);
    if (timer < ticks) {
        store(rdram, c.r, cr::hover_mark, 75);
        store(rdram, c.p, ps::ride_timer, 0);
    } else {
        store(rdram, c.p, ps::ride_timer, timer - ticks);
        store(rdram, c.r, cr::hover_mark, 150);
    }
    return KindEnd::exit;
}

} // namespace

KindHandler simple_kind_handler(uint8_t kind) {
    switch (kind) {
    case 1:
    case 53: return jump;
    case 3: return steered_hold;
    case 4:
    case 66: return hold_b;
    case 5: return fixed_spot;
    case 6:
    case 7: return single_action;
    case 8: return command_carrier;
    case 11: return turn_to_target;
    case 14: return hold_weapon_byte;
    case 15: return held_object;
    case 16: return steered_action;
    case 17: return signal_character;
    case 23: return use_entity;
    case 37:
    case 45:
    case 46: return mark_held;
    case 39: return enter_swing_mode;
    case 40: return mark_held_on_b;
    case 54: return attachment_action;
    case 62: return timed_movement;
    default: return nullptr;
    }
}

} // namespace game::context
