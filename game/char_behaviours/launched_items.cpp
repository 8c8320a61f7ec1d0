// Launched items and held characters. The floats named by address and the
// per-kind tables are game data.
#include "game/char_behaviours/launched_items.h"

#include <cmath>

#include "game/char_behaviours/owned_characters.h"
#include "game/kernel/heap.h"
#include "game/kit.h"
#include "game/attach_effects/attach_list.h"
#include "game/attach_effects/water_watch.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/common/angles.h"
#include "game/characters/anim_state.h"
#include "game/characters/attacks.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/kernel/standard_library.h"
#include "game/player/character_death.h"
#include "game/player/context_actions.h"
#include "game/player/player_state.h"
#include "game/spray_effects/joint_ribbon_trails.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;
using namespace launched_items;

namespace {

constexpr vaddr yaw_units_per_degree = 0x80099C90;  // floats, game data
constexpr vaddr lead_pitch_factor = 0x80099C94;
constexpr vaddr default_speed = 0x80099CD8;
constexpr vaddr joint_aim_factor = 0x80099CDC;
constexpr vaddr aim_pitch_low = 0x80099CE0, aim_pitch_high = 0x80099CE4;
constexpr vaddr kind15_pitch_factor = 0x80099D30, kind15_gravity = 0x80099D34;
constexpr vaddr kind1_gravity = 0x80099D38, joint_kind_speed = 0x80099D3C, pitch_units = 0x80099D40;
constexpr vaddr placed_gravity = 0x80099D44;
constexpr vaddr thrown_floor = 0x80099DA0, dropped_floor = 0x80099DA4;
constexpr RecordField<float> camera_aim_angle{0x780};
constexpr RecordField<uint32_t> camera_mode{0x02C};
constexpr uint32_t aiming_view = 0x100;
constexpr uint8_t released_in_place_type = 0x20;

struct KindAttach {
    uint32_t kind, set;
};
constexpr KindAttach attach_by_kind[] = {{2, 0x2A}, {3, 0x39}, {17, 0x39}, {6, 0x51}, {11, 0x6D},
                                         {12, 0x6B}, {15, 0x93}, {18, 0x22}};
constexpr uint32_t default_attach_set = 0x50;

bool one_of(uint32_t k, std::initializer_list<uint32_t> kinds) {
    for (uint32_t x : kinds) if (x == k) return true;
    return false;
}

vaddr first_item(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 0x20);
    return U32(fn::char_find_by_class(rdram, ctx, item_class, into(frame.at(0x18))));
}

vaddr take_first_item(uint8_t* rdram, recomp_context* ctx) {
    const vaddr it = first_item(rdram, ctx);
    fn::char_remove(rdram, ctx, into(it), 0u);
    return it;
}

// The record a launch uses: a new one, or the lowest item's past the limit
// or when no slot is left.
vaddr item_record(uint8_t* rdram, recomp_context* ctx) {
    uint32_t items = 0;
    for (uint32_t s = 0; s < character_data::searched_slots; s++) {
        items += load(rdram, character_of_slot(s), chr::class_word) == item_class;
    }
    if (items >= most_items) return take_first_item(rdram, ctx);
    const vaddr n = U32(fn::char_alloc_slot(rdram, ctx));
    if (slot_of_character(n) >= character_data::searched_slots && items > 0) return take_first_item(rdram, ctx);
    return n;
}

Vec3 start_point(uint8_t* rdram, recomp_context* ctx, vaddr thrower, uint32_t kind, vaddr given) {
    if (given != 0) return read_vec3(rdram, given);
    Vec3 p = read_vec3(rdram, thrower + cr::pos);
    if (load(rdram, thrower, cr::joints) == 0) {
        p.y += 50.0f;
        return p;
    }
    const vaddr entry = joint_offsets + 8 * kind;
    const Vec3 local{static_cast<float>(read_s16(rdram, entry)), static_cast<float>(read_s16(rdram, entry + 2)),
                     static_cast<float>(read_s16(rdram, entry + 4))};
    StackFrame frame(rdram, ctx, 0x50);
    const vaddr m = joint_float_matrix(rdram, ctx, thrower, static_cast<uint16_t>(read_s16(rdram, entry + 6)),
                                       frame.at(0x10));
    return xform(rdram, ctx, m, local);
}

void spawn_effects(uint8_t* rdram, recomp_context* ctx, vaddr item, uint32_t kind) {
    auto follower_effect = [&] {
        const uint32_t e = U32(fn::class46_effect_create(rdram, ctx, ptr(item), 1u, 0u));
        fn::char_attachment_add(rdram, ctx, into(e), into(item), int16_t{19});
    };
    switch (kind) {
    case 0: fn::spawn_kind_at(rdram, ctx, ptr(item), 8u, nullptr); follower_effect(); break;
    case 1: fn::spawn_kind_at(rdram, ctx, ptr(item), 1u, nullptr); follower_effect(); break;
    case 13:
        fn::sound_play_character_voice(rdram, ctx, 0x237u, into(item), 30000u, 500u, 2000u);
        fn::spawn_kind_at(rdram, ctx, ptr(item), 12u, nullptr);
        break;
    case 5: case 9: case 10: fn::spawn_kind_at(rdram, ctx, ptr(item), 12u, nullptr); break;
    case 15: fn::spawn_kind_at(rdram, ctx, ptr(item), 13u, nullptr); break;
    default: break;
    }
}

// Lets go of the character c holds: its record when it still holds back.
vaddr held_partner(uint8_t* rdram, vaddr c) {
    const uint8_t link = load(rdram, c, cr::link);
    if (link == 0) return 0;
    const vaddr x = record_of_link(link);
    if (x == 0 || load(rdram, x, cr::link_back) < 100) {
        store(rdram, c, cr::link, 0);
        return 0;
    }
    return x;
}

} // namespace

RECOMP_FUNC void func_1506C460(uint8_t* rdram, recomp_context* ctx) {
    const float yaw_degrees = ctx->f12.fl;
    float speed = ctx->f14.fl;
    float vel_y = bits_float(ctx->r6), gravity = bits_float(ctx->r7);
    const uint32_t spawn_word = arg_word(rdram, ctx, 4), kind = arg_word(rdram, ctx, 5);
    const float min_height = arg_float(rdram, ctx, 6), scale = arg_float(rdram, ctx, 7);
    const vaddr given = arg_word(rdram, ctx, 8);
    const uint32_t flags = arg_word(rdram, ctx, 9), own = arg_word(rdram, ctx, 10);
    const vaddr thrower = current(rdram);
    const uint32_t thrower_slot = slot(rdram);
    StackFrame frame(rdram, ctx, 0x40);

    const vaddr item = item_record(rdram, ctx);
    store(rdram, item, chr::class_word, item_class);
    store(rdram, item, chr::health, 1);
    store(rdram, item, cr::sprite_index, 11);
    store(rdram, item, chr::yaw_base, load(rdram, thrower, chr::yaw_base));
    Vec3 p = start_point(rdram, ctx, thrower, kind, given);
    const float thrower_y = load(rdram, thrower, cr::pos[1]);
    if (min_height != 0.0f && p.y < thrower_y + min_height) p.y = thrower_y + min_height;
    write_vec3(rdram, item + cr::pos, p);  // the aims below measure from the item
    store(rdram, item, chr::shadow_size, 110);
    store(rdram, item, cr::id, 255 - slot_of_character(item));
    if (kind <= 1) {
        store(rdram, item, chr::life_state, 2);
        store(rdram, item, cr::anim_restart, 1);
    } else {
        store(rdram, item, chr::life_state, 5);
        give_lights(rdram, ctx, item);
        uint32_t set = default_attach_set;
        for (const KindAttach& a : attach_by_kind) if (a.kind == kind) set = a.set;
        fn::char_attach(rdram, ctx, into(item), set, 1.0f, 0u);
    }

    int16_t yaw = static_cast<int16_t>(trunc_w_s(yaw_degrees * read_f32(rdram, yaw_units_per_degree)) - 0x4000);
    if (multiplayer(rdram) && (flags & no_auto_aim) == 0 && !one_of(kind, {4, 5, 9, 10})) {
        const vaddr e = frame.at(0x30);
        const uint16_t elevation = yaw_from_delta(rdram, ctx, speed, vel_y);
        write_u16(rdram, e, elevation);
        const uint32_t found =
            U32(fn::char_find_target(rdram, ctx, ptr(item), into(e), static_cast<uint32_t>(elevation >> 8), 0xFFu, 20u)) & 0xFF;
        if (found != 0xFF && found < character_data::slot_count) {
            const vaddr target = character_of_slot(found);
            const float y = load(rdram, target, cr::pos[1]) - (one_of(kind, {2, 18}) ? 30.0f : 0.0f);
            const float t = distance_xz(rdram, ctx, thrower, target) / speed;
            gravity = 0.0f;
            vel_y = (y - thrower_y) / t;
            yaw = static_cast<int16_t>(read_u16(rdram, e));
        }
    }
    const vaddr player = character_of_slot(0);
    if ((flags & aim_at_player) != 0) {
        yaw = static_cast<int16_t>(yaw_from_delta(rdram, ctx, load(rdram, player, cr::pos[0]) - p.x,
                                                  p.z - load(rdram, player, cr::pos[2])));
    }
    if ((flags & reach_player_height) != 0) {
        vel_y = ((load(rdram, player, cr::pos[1]) + 60.0f) - p.y) / (distance_xz(rdram, ctx, item, player) / speed);
    }
    if ((flags & random_spread) != 0) {
        yaw = static_cast<int16_t>(yaw + static_cast<int32_t>(fn::rand_u32(rdram, ctx) % 0x1200) - 0x900);
    }
    const uint8_t target_slot = load(rdram, thrower, cr::target_slot);
    if ((flags & lead_target) != 0 && target_slot < character_data::slot_count) {
        const vaddr t = character_of_slot(target_slot);
        const Vec3 ahead = yaw_vector(rdram, ctx, load(rdram, t, chr::yaw), load(rdram, t, cr::speed) * 4.0f, 0.0f);
        const float dx = load(rdram, t, cr::pos[0]) + ahead.x - p.x;
        const float dy = load(rdram, t, cr::pos[1]) + 30.0f + load(rdram, t, chr::vel_y) * 4.0f - p.y;
        const float dz = load(rdram, t, cr::pos[2]) + ahead.z - p.z;
        const float e = atan2_positive(rdram, ctx, dy, std::sqrt(dx * dx + dz * dz)) * read_f32(rdram, lead_pitch_factor);
        yaw = static_cast<int16_t>(yaw_from_delta(rdram, ctx, dx, -dz));
        const Vec3 split = yaw_vector(rdram, ctx, U32(trunc_w_s(e)), speed, 0.0f);
        speed = split.x;
        vel_y = -split.z;
    }

    store(rdram, item, chr::vel_y, vel_y);
    store(rdram, item, cr::gravity, gravity);
    store(rdram, item, chr::height_above_floor, 100.0f);
    store(rdram, item, cr::speed, speed);
    store(rdram, item, chr::facing_deg, static_cast<float>(static_cast<int16_t>(yaw + 0x4000)) * 360.0f / 65536.0f);
    store(rdram, item, cr::draw_flags, load(rdram, thrower, cr::draw_flags) & 0x0C);
    store(rdram, item, chr::yaw, yaw);
    store(rdram, item, chr::yaw_base, yaw);
    store(rdram, item, cr::player_ground_frames, 0);
    store(rdram, item, chr::launch_flag, 0);
    store(rdram, item, cr::turn_enable, (flags & keep_target) != 0 ? target_slot : 0xFF);
    store(rdram, item, cr::homing_window, 0x26);
    store(rdram, item, chr::spawn_param, spawn_word & 0xFF);
    if (one_of(kind, {2, 18})) {
        store(rdram, item, chr::angle_x, 260.0f);
        store(rdram, item, cr::look_time, 60);
    }
    if (own == 0) store(rdram, item, cr::attack_no, 1 + read_u8(rdram, item_bytes + kind));
    for (auto f : {cr::bounds_b_ratio, cr::bounds_b_ratio_inv, cr::bounds_ratio, cr::bounds_ratio_inv}) {
        store(rdram, item, f, 1.0f);
    }
    store(rdram, item, cr::bounds_radius, 5);
    store(rdram, item, cr::bounds_height, 5);
    store(rdram, item, chr::char_flags, own != 0 ? 0x900E : 0x100E);
    if (own != 0 || one_of(kind, {0, 1, 2, 18})) store(rdram, item, cr::anim_restart, 1);
    store(rdram, item, cr::attack_timer, 255.0f);
    store(rdram, item, cr::sprite_size, 0x11);
    store(rdram, item, chr::hit_source_slot, thrower_slot + 1);
    store(rdram, item, chr::reaction_timer, 0xFF);
    if ((flags & keep_target) != 0) store(rdram, item, cr::homing_slot, target_slot);
    store(rdram, item, cr::scale_x, scale);
    store(rdram, item, cr::scale_y, scale);
    store(rdram, item, chr::move_key, 0);
    store(rdram, item, cr::spawn_kind, kind);
    store(rdram, item, cr::look_offsets[0], own & 0xFF);
    if (own != 0) {
        const vaddr block = heap::alloc(rdram, ctx, {player_state::size, heap::Owner::level});
        fn::bzero(rdram, ctx, into(block), player_state::size);
        store(rdram, item, cr::player_state, block);
    }
    spawn_effects(rdram, ctx, item, kind);
    ctx->r2 = reg_of(item);
}

RECOMP_FUNC void func_1506CE6C(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t k = word(rdram);
    const vaddr c = current(rdram);
    float yaw = static_cast<float>(static_cast<uint16_t>(load(rdram, c, chr::yaw_base) + 0x4000)) * 360.0f / 65536.0f;
    float pitch = 45.0f, speed = read_f32(rdram, default_speed), gravity = 0.0f, scale = 0.5f;
    uint32_t flags = 0, own = 0;
    vaddr start = 0;
    const vaddr joints = load(rdram, c, cr::joints);
    if (one_of(k, {5, 9, 10})) {
        if (joints != 0) {
            const vaddr m = joints + 3 * cr::joint_matrix_size;
            const Vec3 q = xform(rdram, ctx, m, {0.0f, 0.0f, 1.0f});
            const Vec3 p{q.x - read_f32(rdram, m + 0x30), q.y - read_f32(rdram, m + 0x34), q.z - read_f32(rdram, m + 0x38)};
            const float f = read_f32(rdram, joint_aim_factor);
            yaw = atan2_positive(rdram, ctx, p.x, p.z) * f;
            pitch = atan2_positive(rdram, ctx, p.y, std::sqrt(p.x * p.x + p.z * p.z)) * f;
            if (yaw > 180.0f) yaw -= 360.0f;
            if (pitch > 180.0f) pitch -= 360.0f;
        }
    } else {
        const vaddr camera = load(rdram, c, cr::camera);
        if (camera != 0 && load(rdram, camera, camera_mode) == aiming_view) {
            const float a = load(rdram, camera, camera_aim_angle);
            pitch = a < 0.0f ? a * -0.5f + a * read_f32(rdram, aim_pitch_low) + 7.0f
                             : (60.0f - a) * read_f32(rdram, aim_pitch_high) + a * -0.5f;
            pitch *= 1.40625f;
        } else {
            pitch = -static_cast<float>(load(rdram, c, cr::lean));
        }
    }
    switch (k) {
    case 1: gravity = read_f32(rdram, kind1_gravity); break;
    case 2: case 11: case 12: case 18: own = 1; break;
    case 3: {
        speed = 500.0f;
        own = 1;
        const vaddr pps = player_state_of(rdram, character_of_slot(0));
        if (pps == 0) break;  // the player's aim needs its PlayerState
        StackFrame frame(rdram, ctx, 0x20);
        fn::angles_from_vector(rdram, ctx, ptr(pps + ps::aim_vector), into(frame.at(0x18)), into(frame.at(0x1C)));
        yaw = read_f32(rdram, frame.at(0x18));
        pitch = -read_f32(rdram, frame.at(0x1C));
        start = pps + ps::aim_start;
        break;
    }
    case 4: speed = 250.0f; break;
    case 5: case 9: case 10:
        gravity = 5.0f;
        speed = read_f32(rdram, joint_kind_speed);
        scale = 1.5f;
        own = 1;
        break;
    case 6: speed = 500.0f; pitch = 0.0f; own = 1; break;
    case 15:
        pitch = pitch * read_f32(rdram, kind15_pitch_factor) + 7.0f;
        gravity = read_f32(rdram, kind15_gravity);
        break;
    case 17: speed = 150.0f; pitch = 0.0f; flags = lead_target | keep_target; break;
    default: break;
    }
    const Vec3 split = yaw_vector(rdram, ctx, U32(trunc_w_s(pitch * read_f32(rdram, pitch_units))), speed, 0.0f);
    fn::func_1506C460(rdram, ctx, yaw, split.x, -split.z, gravity, 100u, k, 0.0f, scale, ptr(start), flags, own);
}

RECOMP_FUNC void current_char_send_placed(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t w = word(rdram);
    const vaddr c = current(rdram);
    const int32_t index = placement_index(rdram, ctx, w);
    if (index < 0) return;
    const vaddr x = U32(fn::char_by_placement_index(rdram, ctx, static_cast<uint32_t>(index)));
    if (x == 0) return;
    fn::char_sound_effect_group4(rdram, ctx, into(x), 0xFFu);
    const bool up = ((w >> 8) & 0xFF) != 0;
    const vaddr camera = load(rdram, c, cr::camera);
    const float pitch = up && camera != 0 ? load(rdram, camera, camera_aim_angle) - 15.0f : 0.0f;
    const uint16_t base = load(rdram, c, chr::yaw_base);
    store(rdram, x, cr::heading_target, base);
    store(rdram, x, chr::yaw_base, base);
    store(rdram, x, chr::yaw, base);
    const Vec3 v = yaw_vector(rdram, ctx, base, 5000.0f, pitch);
    const vaddr point = route_point0(rdram, x);
    const Vec3 from = read_vec3(rdram, c + cr::pos);
    write_u16(rdram, point, static_cast<uint16_t>(trunc_w_s(from.x + v.x)));
    write_u16(rdram, point + 2, static_cast<uint16_t>(trunc_w_s(from.y + v.y)));
    write_u16(rdram, point + 4, static_cast<uint16_t>(trunc_w_s(from.z + v.z)));
    store(rdram, x, chr::owner_slot, 0);
    store(rdram, x, chr::move_pos, 0);
    store(rdram, x, cr::scale_x, 0.5f);
    store(rdram, x, cr::scale_y, 0.5f);
    if (up) {
        store(rdram, x, chr::move_key, 4);
        store(rdram, x, cr::pos[1], from.y + 70.0f);
    } else {
        store(rdram, x, chr::move_key, 2);
        store(rdram, x, cr::speed, -15.0f);
        store(rdram, x, chr::vel_y, 34.0f);
        store(rdram, x, cr::gravity, read_f32(rdram, placed_gravity));
    }
}

RECOMP_FUNC void char_throw_held(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const vaddr x = held_partner(rdram, c);
    if (x == 0) return;
    store(rdram, x, cr::link_back, 0);
    store(rdram, x, cr::speed, 18.0f);
    store(rdram, x, chr::vel_y, 40.0f);
    store(rdram, x, cr::gravity, 6.0f);
    store(rdram, x, chr::yaw, load(rdram, c, chr::yaw_base));
    store(rdram, x, chr::owner_slot, 0);
    if (load(rdram, x, cr::type) == released_in_place_type) {
        store(rdram, x, chr::vel_y, 0.0f);
        store(rdram, x, cr::gravity, 0.0f);
        store(rdram, x, cr::speed, 0.0f);
        store(rdram, x, chr::char_flags, load(rdram, x, chr::char_flags) | 0x200);
    }
    store(rdram, x, chr::busy, 0xFE);
    store(rdram, x, cr::action_step, 0);
    store(rdram, x, cr::action_index, U32(fn::char_action_index(rdram, ctx, 12u, ptr(x))));
    store(rdram, x, cr::anim_id, 0xFFFF);
    store(rdram, x, chr::last_floor_y, read_f32(rdram, thrown_floor));
    fn::func_1505E874(rdram, ctx, slot_of_character(x), into(x));
    store(rdram, x, chr::state_flags_25c, load(rdram, x, chr::state_flags_25c) | 0x40);
    store(rdram, c, cr::link, 0);
}

RECOMP_FUNC void char_drop_carried(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const vaddr x = held_partner(rdram, c);
    if (x == 0) return;
    store(rdram, x, chr::owner_slot, 0);
    store(rdram, x, cr::link_back, 0);
    store(rdram, x, cr::speed, 0.0f);
    store(rdram, x, chr::vel_y, 0.0f);
    store(rdram, x, cr::gravity, 6.0f);
    store(rdram, x, chr::last_floor_y, read_f32(rdram, dropped_floor));
    store(rdram, c, cr::link, 0);
}

RECOMP_FUNC void current_char_remove_first_owned(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const vaddr it = U32(fn::char_nth_child(rdram, ctx, ptr(c), 0u));
    if (it != 0) fn::char_remove_with_message(rdram, ctx, into(it), ptr(c));
}

RECOMP_FUNC void owned_tag_flag_set(uint8_t* rdram, recomp_context*) {
    const uint32_t w = word(rdram);
    const uint8_t tag = w & 0xFF, owner = static_cast<uint8_t>(slot(rdram) + 1);
    for (uint32_t s = 0; s < character_data::searched_slots; s++) {
        const vaddr r = character_of_slot(s);
        if (load(rdram, r, chr::class_word) == 0 || load(rdram, r, cr::sub_arg) != tag) continue;
        if (load(rdram, r, chr::owner_slot) != owner) continue;
        store(rdram, r, chr::misc_flags, (load(rdram, r, chr::misc_flags) & 0xFE) | ((w >> 8) & 0xFF));
        return;
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_1506C460, 0x1506C460, 0),
    GAME_FUNC(func_1506CE6C, 0x1506CE6C, 0),
    GAME_FUNC(current_char_send_placed, 0x1506D2E8, 0),
    GAME_FUNC(char_throw_held, 0x1506EA98, 0),
    GAME_FUNC(char_drop_carried, 0x1506EBC0, 0),
    GAME_FUNC(current_char_remove_first_owned, 0x1506DBD4, 0),
    GAME_FUNC(owned_tag_flag_set, 0x1506D958, 0),
};
} // namespace

extern const FunctionTable launched_item_functions = functions;

} // namespace game
