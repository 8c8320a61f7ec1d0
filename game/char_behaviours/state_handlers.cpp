// Event handlers for state, links and player values.
#include "game/char_behaviours/state_handlers.h"

#include "game/char_behaviours/launched_items.h"
#include "game/kit.h"
#include "game/audio/listeners.h"
#include "game/characters/attacks.h"
#include "game/characters/character_services.h"
#include "game/characters/idle_actions.h"
#include "game/characters/player_life.h"
#include "game/menus/screen_fades.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;
using namespace state_handlers;

namespace {

namespace bf = behaviour_frame;

constexpr uint32_t tint_alpha = 180, tint_frames = 20;
constexpr uint32_t death_kind = 6;
constexpr uint8_t alert_frames = 20;
constexpr uint8_t end_step_type = 83;
constexpr uint16_t end_step_anim = 31;

float word_float(uint8_t* rdram) { return static_cast<float>(static_cast<int32_t>(word(rdram))); }

void add_event_index(uint8_t* rdram, vaddr c, int32_t step) {
    store(rdram, c, chr::event_index, load(rdram, c, chr::event_index) + step);
}

void end_pass_at(uint8_t* rdram, float time) {
    write_u32(rdram, bf::anim_event_continue, 0);
    write_f32(rdram, bf::anim_event_result, time);
}

void restart_move(uint8_t* rdram, vaddr r, uint32_t w) {
    store(rdram, r, chr::move_pos, 0);
    store(rdram, r, chr::move_key, w & 0xFF);
}

// An item launched along c's facing (no start point).
void launch(uint8_t* rdram, recomp_context* ctx, float speed, uint32_t kind, float min_height, uint32_t flags) {
    fn::func_1506C460(rdram, ctx, load(rdram, current(rdram), chr::facing_deg), speed, 0.0f, 0.0f, 100u, kind,
                      min_height, 0.5f, ptr(0u), flags, 1u);
}

constexpr uint32_t aim_height_spread = launched_items::aim_at_player | launched_items::reach_player_height |
                                       launched_items::random_spread;

} // namespace

RECOMP_FUNC void event_countdown_set(uint8_t* rdram, recomp_context*) {
    store(rdram, current(rdram), chr::event_countdown, word(rdram) & 0xFF);
}

RECOMP_FUNC void event_countdown_repeat(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const int8_t left = static_cast<int8_t>(load(rdram, c, chr::event_countdown) - read_u8(rdram, frame_tick_byte));
    store(rdram, c, chr::event_countdown, left);
    if (left < 0) return;
    end_pass_at(rdram, word_float(rdram));
    add_event_index(rdram, c, -1);
}

RECOMP_FUNC void event_stop_pass(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    if (word(rdram) != 0) {
        end_pass_at(rdram, word_float(rdram));
        return;
    }
    end_pass_at(rdram, read_f32(rdram, stop_restart_time));
    store(rdram, c, chr::event_flags_1fc, load(rdram, c, chr::event_flags_1fc) | 0x04);
    store(rdram, c, chr::event_index, 0);
}

RECOMP_FUNC void event_skip_unless_linked(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    if (load(rdram, c, cr::link) == 0) add_event_index(rdram, c, 1);
}

RECOMP_FUNC void event_skip_if_bits(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const uint32_t w = word(rdram);
    const uint32_t index = (w >> 16) & 0xFF, mask = (w >> 8) & 0xFF;
    const bool any = (read_u32(rdram, c + chr::held_value + 4 * index) & mask) != 0;
    if ((w & 1) != 0 ? !any : any) add_event_index(rdram, c, static_cast<int8_t>(w >> 24));
}

RECOMP_FUNC void event_step_speed_set(uint8_t* rdram, recomp_context*) {
    store(rdram, current(rdram), chr::step_speed, word_float(rdram));
}

RECOMP_FUNC void event_radius_scaled(uint8_t* rdram, recomp_context* ctx) {
    fn::char_set_radius_scaled(rdram, ctx, into(current(rdram)), word_float(rdram));
}

RECOMP_FUNC void event_height_scaled(uint8_t* rdram, recomp_context* ctx) {
    fn::char_set_height_scaled(rdram, ctx, into(current(rdram)), word_float(rdram));
}

RECOMP_FUNC void event_target_height(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const uint8_t t = load(rdram, c, cr::target_slot);
    if (t >= character_data::slot_count) return;
    const float y = load(rdram, character_of_slot(t), cr::pos[1]) + word_float(rdram);
    store(rdram, c, chr::target_height, static_cast<int16_t>(trunc_w_s(y)));
}

RECOMP_FUNC void event_set_2cb(uint8_t* rdram, recomp_context*) {
    store(rdram, current(rdram), chr::event_param_2cb, word(rdram) & 0xFF);
}
RECOMP_FUNC void event_set_24f(uint8_t* rdram, recomp_context*) {
    store(rdram, current(rdram), chr::event_param_24f, word(rdram) & 0xFF);
}
RECOMP_FUNC void event_bits_clear_10b(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    store(rdram, c, chr::state_bits_10b, load(rdram, c, chr::state_bits_10b) & ~word(rdram));
}
RECOMP_FUNC void event_player_hit_countdown(uint8_t* rdram, recomp_context*) {
    store(rdram, character_of_slot(0), chr::hit_countdown, word(rdram) & 0xFF);
}

RECOMP_FUNC void event_scale_by_distance(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const float d = distance(rdram, ctx, character_of_slot(0), c);
    if (load(rdram, c, chr::scale_far) < read_f32(rdram, scale_floor)) {
        store(rdram, c, chr::scale_far, load(rdram, c, chr::scale_x_target));
    }
    const float far = load(rdram, c, chr::scale_far), base = read_f32(rdram, scale_base);
    float s = far;
    if (d < 200.0f) s = read_f32(rdram, scale_near);
    else if (!(d > read_f32(rdram, scale_far_distance))) s = base + (d - 200.0f) / read_f32(rdram, scale_span) * (far - base);
    store(rdram, c, chr::scale_y_target, s);
    store(rdram, c, chr::scale_x_target, s);
    store(rdram, c, chr::scale_rate, read_f32(rdram, scale_rate_value));
}

RECOMP_FUNC void event_nop_a(uint8_t*, recomp_context*) {}
RECOMP_FUNC void event_nop_b(uint8_t*, recomp_context*) {}

RECOMP_FUNC void event_player_values(uint8_t* rdram, recomp_context*) {
    const vaddr p = player_state_of(rdram, current(rdram));
    if (p == 0) return;
    const uint32_t w = word(rdram);
    store(rdram, p, ps::float_a8, static_cast<float>(w & 0xFFFF));
    store(rdram, p, ps::byte_ac, (w >> 16) & 0xFF);
    store(rdram, p, ps::byte_ad, w >> 24);
}

RECOMP_FUNC void event_ps_byte_11a(uint8_t* rdram, recomp_context*) {
    const vaddr p = player_state_of(rdram, current(rdram));
    if (p != 0) store(rdram, p, ps::held_state, word(rdram) & 0xFF);
}

RECOMP_FUNC void event_ps_byte_26(uint8_t* rdram, recomp_context*) {
    const vaddr p = player_state_of(rdram, current(rdram));
    if (p != 0) store(rdram, p, ps::byte_26, word(rdram) & 0xFF);
}

RECOMP_FUNC void event_ps_counter_add(uint8_t* rdram, recomp_context*) {
    const vaddr p = player_state_of(rdram, current(rdram));
    if (p != 0) store(rdram, p, ps::counter_1aa, load(rdram, p, ps::counter_1aa) + word(rdram));
}

RECOMP_FUNC void current_char_listener_override(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = player_state_of(rdram, current(rdram));
    if (p == 0) return;
    const uint32_t w = word(rdram);
    if (w == 1) fn::sound_listener_set_override2(rdram, ctx, 5u);
    else if (load(rdram, p, ps::listener_mode) == 1) fn::sound_listener_set_override2(rdram, ctx, 0u);
    store(rdram, p, ps::listener_mode, w & 0xFF);
}

RECOMP_FUNC void event_player_hit(uint8_t* rdram, recomp_context* ctx) { fn::func_1507F640(rdram, ctx); }

RECOMP_FUNC void event_alert_players(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const float reach = static_cast<float>(8 * static_cast<int64_t>(static_cast<int32_t>(word(rdram))));
    const int32_t players = read_s8(rdram, character_data::player_count);
    for (int32_t i = 0; i < players && i < static_cast<int32_t>(character_data::slot_count); i++) {
        const vaddr player = character_of_slot(i);
        if (!(distance(rdram, ctx, c, player) < reach)) continue;
        const vaddr p = player_state_of(rdram, player);
        if (p != 0) store(rdram, p, ps::alert, alert_frames);
    }
}

RECOMP_FUNC void event_damage_health(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const vaddr target = multiplayer(rdram) ? c : load(rdram, c, cr::link) != 0 ? character_of_slot(0) : 0;
    if (target == 0) return;
    const uint32_t w = word(rdram);
    const uint8_t health = load(rdram, target, chr::health);
    if (w < health) {
        store(rdram, target, chr::health, health - w);
        const vaddr p = player_state_of(rdram, target), camera = load(rdram, target, cr::camera);
        if (p != 0 && camera != 0 && load(rdram, p, ps::first_person) != 0) {
            fn::screen_tint_set(rdram, ctx, 255u, 0u, 0u, tint_alpha, tint_frames,
                                uint32_t{load(rdram, camera, camera_viewport)});
        }
        return;
    }
    store(rdram, target, chr::health, 0);
    store(rdram, c, chr::health, 0);
    if (load(rdram, target, chr::class_word) == 1) {
        store(rdram, target, chr::reaction_timer, 255);
        fn::func_1507CD64(rdram, ctx, into(target), death_kind);
    }
}

RECOMP_FUNC void event_hit_source(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const vaddr p = record_of_slot_plus_one(load(rdram, c, chr::hit_source_slot));
    if (p == 0 || load(rdram, p, chr::owner_slot) == 0) return;
    const uint32_t w = word(rdram);
    store(rdram, c, cr::link, 0);
    store(rdram, p, chr::reaction_timer, 0);
    fn::char_hit_from_object(rdram, ctx, into(p), w & 0x00FF00FF, 0u, slot(rdram));
    store(rdram, p, chr::last_floor_y, (w & 0x40000000) != 0 ? load(rdram, c, cr::pos[1]) : read_f32(rdram, hit_floor));
    store(rdram, p, chr::reaction_timer, 20);
    store(rdram, p, chr::yaw, load(rdram, c, chr::yaw_base) + w);
}

RECOMP_FUNC void event_release_held(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const vaddr t = record_of_link(load(rdram, c, cr::link));
    if (t == 0) return;
    store(rdram, c, cr::link, 0);
    store(rdram, t, chr::char_flags, 0x8200);
    store(rdram, t, cr::link_back, 0);
    store(rdram, t, chr::owner_slot, 0);
    store(rdram, t, chr::move_key, 6);
    store(rdram, t, chr::move_pos, 0);
    store(rdram, t, chr::busy, 0);
    store(rdram, t, chr::yaw_base, 0xE000);
    store(rdram, t, chr::yaw, load(rdram, c, chr::yaw_base));
    set_animation(rdram, ctx, c, 151, 1.0f, 5.0f);
}

RECOMP_FUNC void linked_char_move_cancel(uint8_t* rdram, recomp_context*) {
    const vaddr t = record_of_link(load(rdram, current(rdram), cr::link));
    if (t == 0 || load(rdram, t, cr::link_back) < 100) return;
    restart_move(rdram, t, word(rdram));
    store(rdram, t, chr::busy, 0);
}

RECOMP_FUNC void event_owner_move_restart(uint8_t* rdram, recomp_context*) {
    const vaddr owner = record_of_slot_plus_one(load(rdram, current(rdram), chr::owner_slot));
    if (owner != 0) restart_move(rdram, owner, word(rdram));
}

RECOMP_FUNC void event_release_owned_by_id(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(fn::char_lookup(rdram, ctx, word(rdram) & 0xFF));
    if (t != 0) store(rdram, t, chr::owner_slot, 0);
}

RECOMP_FUNC void event_end_type83_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(fn::char_find_by_type(rdram, ctx, uint32_t{end_step_type}));
    if (t != 0 && load(rdram, t, chr::step_anim) == end_step_anim) store(rdram, t, cr::move_timer, 0);
}

RECOMP_FUNC void event_launch_type4_a(uint8_t* rdram, recomp_context* ctx) {
    launch(rdram, ctx, 150.0f, word(rdram) != 0 ? 18 : 2, 60.0f, 0);
}
RECOMP_FUNC void event_launch_type4_b(uint8_t* rdram, recomp_context* ctx) {
    launch(rdram, ctx, 80.0f, 11, 40.0f, aim_height_spread);
}
RECOMP_FUNC void event_launch_type4_c(uint8_t* rdram, recomp_context* ctx) {
    launch(rdram, ctx, 60.0f, 12, 40.0f, aim_height_spread);
}

namespace {
#define GAME_STATE_HANDLER_ROW(name, address) GAME_FUNC(name, address, 0),
const GameFunction functions[] = {GAME_STATE_HANDLERS(GAME_STATE_HANDLER_ROW)};
#undef GAME_STATE_HANDLER_ROW
} // namespace

extern const FunctionTable state_handler_functions = functions;

} // namespace game
